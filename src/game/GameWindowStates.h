#pragma once
// The display states of the game window (normal, maximised to the work area, full screen) and
// the placing of its children in each of them.

#include "game/GameButtonSpecs.h"
#include "game/GameFrameSkin.h"
#include "game/GameWindowLayout.h"
#include "game/IGameWindowView.h"

#include <vector>

namespace game {

struct tagMinimumSize {
    int width = 0;
    int height = 0;
};

// The configured minimum, but never more than the work area.
tagMinimumSize MinimumSize(const skin::tagRect& workArea, int minGameWidth, int minGameHeight);
// The normal rectangle: the configured size centred in the work area's size (halves truncated,
// negative offsets raised to 0), not offset by the work area's origin.
skin::tagRect NormalRectangle(const skin::tagRect& workArea, int minGameWidth, int minGameHeight);
// A proposed window rectangle while sizing: too narrow or too low, it grows from its left and top
// edges, whichever edge is being dragged.
skin::tagRect ClampSizing(const skin::tagRect& proposed, tagMinimumSize minimum);
// Sizing by hand: the edges being dragged (SizingEdge bits) move with the pointer by (dx, dy)
// from where the drag started, then ClampSizing.
skin::tagRect SizeByEdges(const skin::tagRect& start, int edges, int dx, int dy, tagMinimumSize minimum);

class CGameWindowStates {
public:
    CGameWindowStates(IGameWindowView& view, const tagFrameSkin& skin,
                      const std::vector<tagGameButtonSpec>& buttons, int minGameWidth, int minGameHeight);

    void MaximizeToWorkArea();
    void RestoreNormal();
    void EnterFullScreen();
    void LeaveFullScreen();
    void ToggleFullScreen();
    void LayoutChildren();

    bool IsMaximised() const { return m_maximised; }
    bool IsFullScreen() const { return m_fullScreen; }
    GameDisplay Display() const;

private:
    void ShowButtonsOfType(int type, bool visible);

    IGameWindowView& m_view;
    const tagFrameSkin& m_skin;
    const std::vector<tagGameButtonSpec>& m_buttons;
    int m_minGameWidth;
    int m_minGameHeight;
    bool m_maximised = false;
    bool m_fullScreen = false;
    skin::tagRect m_savedPlacement;
    std::vector<bool> m_visibleBeforeFullScreen;
    skin::tagRect m_normalRect;
    bool m_normalRectValid = false;
};

} // namespace game

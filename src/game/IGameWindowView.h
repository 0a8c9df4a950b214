#pragma once
// What the game window's logic asks of its view. Rectangles are in screen coordinates unless
// named otherwise; game buttons are addressed by their index in the list of GameButtonSpecs.

#include "game/GameWindowActions.h"
#include "skin/SkinGeometry.h"

#include <string>
#include <vector>

namespace game {

struct tagMenuItem {
    int id = 0;
    std::string text; // UTF-8
    bool checked = false;
};

class IGameWindowView {
public:
    virtual ~IGameWindowView() = default;

    virtual skin::tagRect WorkArea() const = 0;
    virtual skin::tagRect ScreenRect() const = 0; // the primary screen
    virtual skin::tagRect WindowRect() const = 0;
    virtual skin::tagPoint CursorPos() const = 0;

    // Shows the window in its normal (not full-screen, not minimised) state with this rectangle.
    virtual void PlaceWindow(const skin::tagRect& rect) = 0;
    // Shows the window over the whole of this rectangle, above everything else.
    virtual void ShowFullScreen(const skin::tagRect& rect) = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void Minimise() = 0;

    virtual void SetButtonVisible(int index, bool visible) = 0;
    virtual bool IsButtonVisible(int index) const = 0;
    virtual void MoveButton(int index, const skin::tagRect& clientRect) = 0;
    virtual IGameButton* GameButton(int index) = 0;
    virtual void SetLogoVisible(bool visible) = 0;
    // Does nothing when there is no control.
    virtual void MoveControl(const skin::tagRect& clientRect) = 0;
    // Repaints the whole window (frame and drawn title).
    virtual void Invalidate() = 0;

    // Ends the modal run with the OK result.
    virtual void EndModal() = 0;
    virtual void StartTaskbarFlash() = 0;
    virtual void StopTaskbarFlash() = 0;
    // Adds the tray icon with its tip; adding it again while it is there changes nothing. False
    // when a hidden window could not be brought back: no notification area and no desktop-wide
    // boss key.
    virtual bool ShowTrayIcon(const std::string& tip) = 0;
    // Tracks a popup menu at the screen point; the chosen item's id, 0 for none.
    virtual int TrackMenu(const std::vector<tagMenuItem>& items, skin::tagPoint at) = 0;
    // Clears the HTTP cache of the web engine.
    virtual void ClearHttpCache() = 0;
    // Shows the folder with the desktop's opener (its file manager).
    virtual void OpenFolder(const std::string& folder) = 0;
};

} // namespace game

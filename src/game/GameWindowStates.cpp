#include "game/GameWindowStates.h"

#include "game/GameWindowHitTest.h"
#include "game/GameWindowIds.h"

#include <algorithm>

namespace game {

tagMinimumSize MinimumSize(const skin::tagRect& workArea, int minGameWidth, int minGameHeight) {
    return {std::min(minGameWidth, workArea.Width()), std::min(minGameHeight, workArea.Height())};
}

skin::tagRect NormalRectangle(const skin::tagRect& workArea, int minGameWidth, int minGameHeight) {
    const int x = std::max((workArea.Width() - minGameWidth) / 2, 0);
    const int y = std::max((workArea.Height() - minGameHeight) / 2, 0);
    return {x, y, x + minGameWidth, y + minGameHeight};
}

skin::tagRect ClampSizing(const skin::tagRect& proposed, tagMinimumSize minimum) {
    skin::tagRect rect = proposed;
    if (rect.Width() < minimum.width)
        rect.right = rect.left + minimum.width;
    if (rect.Height() < minimum.height)
        rect.bottom = rect.top + minimum.height;
    return rect;
}

skin::tagRect SizeByEdges(const skin::tagRect& start, int edges, int dx, int dy, tagMinimumSize minimum) {
    skin::tagRect rect = start;
    if (edges & kEdgeLeft)
        rect.left += dx;
    if (edges & kEdgeRight)
        rect.right += dx;
    if (edges & kEdgeTop)
        rect.top += dy;
    if (edges & kEdgeBottom)
        rect.bottom += dy;
    return ClampSizing(rect, minimum);
}

CGameWindowStates::CGameWindowStates(IGameWindowView& view, const tagFrameSkin& skin,
                                     const std::vector<tagGameButtonSpec>& buttons, int minGameWidth,
                                     int minGameHeight)
    : m_view(view), m_skin(skin), m_buttons(buttons), m_minGameWidth(minGameWidth),
      m_minGameHeight(minGameHeight) {}

GameDisplay CGameWindowStates::Display() const {
    return m_fullScreen  ? GameDisplay::FullScreen
           : m_maximised ? GameDisplay::Maximised
                         : GameDisplay::Normal;
}

void CGameWindowStates::ShowButtonsOfType(int type, bool visible) {
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].type == type)
            m_view.SetButtonVisible(static_cast<int>(i), visible);
}

void CGameWindowStates::MaximizeToWorkArea() {
    m_maximised = true;
    ShowButtonsOfType(kButtonRestore, true);
    ShowButtonsOfType(kButtonMaximise, false);
    m_view.PlaceWindow(m_view.WorkArea());
    LayoutChildren();
}

void CGameWindowStates::RestoreNormal() {
    m_maximised = false;
    if (!m_normalRectValid) {
        // Computed once: later restores come back here even after the user moved the window.
        m_normalRect = NormalRectangle(m_view.WorkArea(), m_minGameWidth, m_minGameHeight);
        m_normalRectValid = true;
    }
    ShowButtonsOfType(kButtonRestore, false);
    ShowButtonsOfType(kButtonMaximise, true);
    m_view.PlaceWindow(m_normalRect);
    LayoutChildren();
}

void CGameWindowStates::EnterFullScreen() {
    m_savedPlacement = m_view.WindowRect();
    // The window has no frame, so the rectangle whose client area covers the screen is the screen.
    const skin::tagRect screen = m_view.ScreenRect();
    m_visibleBeforeFullScreen.assign(m_buttons.size(), false);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        m_visibleBeforeFullScreen[i] = m_view.IsButtonVisible(static_cast<int>(i));
        m_view.SetButtonVisible(static_cast<int>(i), false);
    }
    m_view.SetLogoVisible(false);
    m_view.MoveControl({0, 0, screen.Width(), screen.Height()});
    m_view.HideWindow();
    m_fullScreen = true;
    m_view.ShowFullScreen(screen);
}

void CGameWindowStates::LeaveFullScreen() {
    for (size_t i = 0; i < m_visibleBeforeFullScreen.size() && i < m_buttons.size(); ++i)
        if (m_visibleBeforeFullScreen[i])
            m_view.SetButtonVisible(static_cast<int>(i), true);
    m_view.SetLogoVisible(true);
    m_fullScreen = false;
    m_view.PlaceWindow(m_savedPlacement);
    if (m_maximised)
        MaximizeToWorkArea();
    else
        RestoreNormal();
}

void CGameWindowStates::ToggleFullScreen() {
    if (m_fullScreen)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void CGameWindowStates::LayoutChildren() {
    const skin::tagRect window = m_view.WindowRect();
    const int W = window.Width();
    const int H = window.Height();
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_view.MoveButton(static_cast<int>(i), ButtonRect(m_buttons[i], m_skin, W, m_maximised));
    m_view.MoveControl(ControlRect(m_skin, W, H, Display()));
    m_view.Invalidate();
}

} // namespace game

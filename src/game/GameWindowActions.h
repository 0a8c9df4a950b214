#pragma once
// What the game-host bridge does to the game window. The game window implements it; the bridge
// runs against a recording stand-in in tests.

#include <string>

namespace game {

// A game button of the window, as the game commands reach it.
class IGameButton {
public:
    virtual ~IGameButton() = default;
    // The address the button opens when pressed.
    virtual void SetLinkUrl(const std::string& url) = 0;
    // Shows the button in its normal state (it may have been created hidden).
    virtual void ShowNormal() = 0;
};

class IGameWindowActions {
public:
    virtual ~IGameWindowActions() = default;

    // Ends the window's modal run at once, without a question.
    virtual void EndGameWindow() = 0;
    // The first game button, in creation order, whose link type equals type; null when none.
    virtual IGameButton* FindButtonByType(int type) = 0;
    // Replaces the title drawn in the window's title bar (not the window text).
    virtual void SetDrawnTitle(const std::string& title) = 0;
    // Places the children again and repaints the whole window.
    virtual void LayoutChildren() = 0;

    // True while the window is minimised through its own minimise button.
    virtual bool IsMinimisedByButton() const = 0;
    // Flashes the taskbar entry once a second until the window is restored.
    virtual void StartTaskbarFlashTimer() = 0;

    virtual bool IsFullScreen() const = 0;
    virtual void EnterFullScreen() = 0;
    virtual void LeaveFullScreen() = 0;
    virtual void ToggleFullScreen() = 0;
};

} // namespace game

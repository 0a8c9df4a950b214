#pragma once
// Closing the game window: the close question (or, once the game is ready, a notification that
// lets the game decide), the relogin question, and the cache-clearing question. Every confirmed
// ending starts a fresh launcher process first.

#include "game/GameHostBridge.h"
#include "game/IGameWindowView.h"

#include <string>

namespace platform {
class IShockwaveFlash;
}

namespace game {

struct tagCloseTexts {
    std::string closeMsg;
    std::string caption; // see CloseQuestionCaption
    std::string clearFlashTitle;
    std::string clearFlashMsg;
};

// initname, or the executable's file name without folder and extension when initname is empty.
std::string CloseQuestionCaption(const std::string& initname, const std::string& executablePath);

class CGameCloseRules {
public:
    CGameCloseRules(tagCloseTexts texts, CGameHostBridge& bridge, IGameWindowView& view)
        : m_texts(std::move(texts)), m_bridge(bridge), m_view(view) {}

    void SetFlashControl(platform::IShockwaveFlash* control) { m_control = control; }

    // The close request (close button, window close, tray exit, OK and Cancel commands).
    void OnCancel();
    // Asks even when the game is ready, and leaves the movie running.
    void ConfirmRelogin();
    void ConfirmClearCache();

private:
    bool AskClose() const;

    tagCloseTexts m_texts;
    CGameHostBridge& m_bridge;
    IGameWindowView& m_view;
    platform::IShockwaveFlash* m_control = nullptr;
};

} // namespace game

#pragma once
// The bridge between the game movie and the launcher: the movie's JsCallClient requests become
// game commands on the game window, and the launcher calls the movie's _InitGameParams and
// ClientCallJs. Everything runs on the GUI thread.

#include "game/GameHostSystem.h"
#include "game/GameWindowActions.h"

#include <cstdint>
#include <string>

namespace platform {
class IShockwaveFlash;
}

namespace game {

// The settings the bridge reads (UTF-8 texts of the settings record).
struct GameBridgeSettings {
    std::string title; // start of the drawn title that game command 6 sets
    std::string from;  // third part of the machine identity
};

class CGameHostBridge {
public:
    // Function keys forwarded to the game at most once per this many milliseconds while held.
    static constexpr uint32_t kFunctionKeyGateMs = 200;
    static constexpr int kFullScreenKeyIndex = 7; // F8

    CGameHostBridge(IGameWindowActions& window, IGameHostSystem& system, GameBridgeSettings settings)
        : m_window(window), m_system(system), m_settings(std::move(settings)) {}

    // The control host messages go to; null sends nothing. Not owned.
    void SetFlashControl(platform::IShockwaveFlash* control) { m_control = control; }

    // The control's FlashCall event: a JsCallClient request of the movie. Anything else is dropped.
    void OnFlashCall(const std::string& request);
    // The control's FSCommand event: the game uses none.
    void OnFSCommand(const std::string&, const std::string&) {}

    // Carries out one game command: arguments[0] is the code, the rest its parameters.
    void DispatchGameCommand(int count, const char* const* arguments);

    // code 0: _InitGameParams with format as the verbatim game parameter text. Other codes:
    // ClientCallJs with the code and the comma-separated items of the formatted values (cut at 63
    // characters); no format sends the code alone.
    void CallGameScript(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // CallGameScript (0, parameters) without the format check: the text is never a format.
    void SendInitGameParams(const std::string& parameters) { SendHostMessage(0, parameters.c_str()); }

    // Host notification 5: MAC address, public address and the from setting.
    void SendMachineIdentity();
    void RestartLauncher() { m_system.RestartLauncher(); }

    // A function key went down (index 0 for F1 to 11 for F12) at nowMs (a millisecond tick count).
    // True when the key was consumed: F8 toggles full screen; while the game is ready, the other
    // keys go to the game as host notification 6, at most once per kFunctionKeyGateMs. False: deliver
    // the key normally.
    bool OnFunctionKeyDown(int index, uint32_t nowMs);
    // Any key went up: the next function key is forwarded at once.
    void OnKeyUp() { m_lastForwardedKeyMs = 0; }

    // Set by game command 3 and never cleared.
    bool GameReady() const { return m_gameReady; }

private:
    // Builds the host message of the code with its (formatted) item text and hands it to the control.
    void SendHostMessage(int code, const char* text);

    IGameWindowActions& m_window;
    IGameHostSystem& m_system;
    GameBridgeSettings m_settings;
    platform::IShockwaveFlash* m_control = nullptr;
    bool m_gameReady = false;
    uint32_t m_lastForwardedKeyMs = 0;
};

} // namespace game

// Feeds arbitrary bytes to the bridge as the movie's FlashCall request text, through the XML
// parsing and the game command table, with the window, the system and the control recorded.
#include "game/GameHostBridge.h"

#include "support/RecordingFlashControl.h"
#include "support/RecordingGameWindow.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing_support::CallLog log;
    testing_support::RecordingGameWindow window(log);
    window.AddButton(12);
    window.AddButton(13);
    testing_support::RecordingHostSystem system(log);
    testing_support::RecordingFlashControl control;
    game::CGameHostBridge bridge(window, system, {"Title", "from"});
    bridge.SetFlashControl(&control);
    const std::string request(reinterpret_cast<const char*>(data), size);
    bridge.OnFlashCall(request);
    // Twice: the second call sees the state (gameReady, full screen) the first one left.
    window.fullScreen = !log.empty();
    bridge.OnFlashCall(request);
    return 0;
}

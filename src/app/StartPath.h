#pragma once
// Which way start-up goes: straight into the game flow, or the launcher window.

#include <string>
#include <vector>

namespace app {

struct StartPath {
    enum Kind { GameFlow, LauncherWindow };
    Kind kind = LauncherWindow;
    std::string startAddress; // GameFlow
    bool autorun = false;     // LauncherWindow started in the tray
};

// firstUrl of two or more bytes is the start address; of one byte, the first argument that is
// not an option ('/' or '-') is; an empty firstUrl with "/autorun" first starts in the tray.
StartPath ChooseStartPath(const std::string& firstUrl, const std::vector<std::string>& arguments);

} // namespace app

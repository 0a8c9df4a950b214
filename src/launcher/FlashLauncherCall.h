#pragma once
// The external calls and commands of the Flash launcher movie.

#include <string>

namespace launcher {

enum class FlashLauncherAction { None, OpenLink, Quit, Minimise, End };

struct tagFlashLauncherCall {
    FlashLauncherAction action = FlashLauncherAction::None;
    int link = 0; // OpenLink: 1-based link number
};

constexpr size_t kFlashCallNameLimit = 63;

// The call name of the player's invoke request: the text between its first two double quotes,
// cut to 63 characters; empty with fewer than two double quotes.
std::string FlashCallName(const std::string& request);

// What a call does: "!n" opens link n (1 <= n <= linkCount), "quit", "minimal", "end"; every
// other name does nothing. Names are compared exactly.
tagFlashLauncherCall DecodeFlashLauncherCall(const std::string& request, int linkCount);

// The FSCommand that ends the window: "quit", exactly.
bool IsFlashQuitCommand(const std::string& command);

} // namespace launcher

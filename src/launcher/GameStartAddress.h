#pragma once
// The login page starts a game by navigating to an address that contains the game-start prefix.

#include <optional>
#include <string>

namespace launcher {

// The start address a navigation carries, or nothing when it lacks the prefix: the address less
// the prefix when it begins with it, else the whole address. An empty prefix matches every
// address at its start.
std::optional<std::string> GameStartAddress(const std::string& address, const std::string& prefix);

} // namespace launcher

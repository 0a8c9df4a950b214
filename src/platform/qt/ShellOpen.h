#pragma once
// The shell's "open" for link buttons: addresses go to the user's default handler.

#include <string>

namespace platform {

// Opens an address with a scheme ("https://...", "mailto:...") or an existing absolute file
// path with the desktop's handler. Anything else (such as the "_blank" placeholder of links that
// only carry a command) is not opened. Returns whether the desktop accepted it.
bool ShellOpen(const std::string& address);

} // namespace platform

#pragma once
// The question the close button asks before the launcher ends.

#include "package/LauncherSettings.h"

#include <string>

namespace launcher {

// The question's caption: `initname`, else the program file's name without folder and extension.
std::string CloseCaption(const package::LauncherSettings& settings, const std::string& programPath);

// Asks `closeMsg` under CloseCaption with OK and Cancel, Cancel the default; true when the player
// answered OK and the launcher is to end.
bool PlayerConfirmsClose(const package::LauncherSettings& settings, const std::string& programPath);

} // namespace launcher

#pragma once
// The problems a launcher would meet at its start with a package, found by the launcher's own
// rules: what makes it refuse to start, and what leaves a player waiting in front of a window.

#include "package/LauncherConfig.h"

#include <string>
#include <vector>

namespace tool {

// executableName: the file name the launcher is shipped under.
std::vector<std::string> FindStartupProblems(const package::LauncherConfig& config,
                                             const package::LauncherSettings& settings,
                                             const std::string& executableName);

} // namespace tool

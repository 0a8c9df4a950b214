#pragma once
// The script that swaps the launcher's executable once the launcher has ended: wait a moment,
// give the download the executable's name, move it over the executable keeping the executable's
// permissions, and start the new one without arguments. When a step fails, the download goes,
// the old executable stays and starts once with the update check turned off, so an install
// that cannot be replaced never loops through update after update.

#include <string>

namespace loading {

inline constexpr char kUpdateScriptName[] = "Launcher_update.sh";
// Set (to any value) in the environment of a launcher that must not look for an update.
inline constexpr char kSkipUpdateVariable[] = "LAUNCHER_SKIP_UPDATE";

// Quotes a text as one word for the POSIX shell, whatever characters it holds.
std::string ShellQuote(const std::string& text);

// `executablePath` E, `localDirectory` D (ends with '/'), `downloadPath` F.
std::string BuildUpdateScript(const std::string& executablePath, const std::string& localDirectory,
                              const std::string& downloadPath);

} // namespace loading

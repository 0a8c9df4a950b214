#pragma once
// The start-at-boot state the settings menu shows: [Setup] "AutoBoot" of a config.ini beside the
// launcher. Nothing in the launcher writes that file.

#include <string>

namespace game {

// currentFolder/config.ini; when the current folder is the desktop itself (exact comparison),
// the user's data folder stands in for it, as it does for the local resource directory.
std::string StartAtBootConfigPath(const std::string& currentFolder, const std::string& desktopFolder,
                                  const std::string& dataHome);

// True when the file's [Setup] "AutoBoot" is 1 or more; a missing file or key reads as 0.
bool ReadStartAtBoot(const std::string& configPath);

} // namespace game

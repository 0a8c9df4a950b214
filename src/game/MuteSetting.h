#pragma once
// Whether a game's sound is off, remembered per game in a small file of its data folder.

#include <string>

namespace game {

// The menu text of the mute item (settings menu and tray menu).
inline constexpr char kMuteMenuText[] = "静音";

// The file that remembers it: in the game's data folder (see platform::FlashSavedData::FolderFor).
std::string MuteSettingPath(const std::string& gameDataFolder);
// False when the file is missing or says otherwise.
bool ReadMuted(const std::string& path);
// False when it cannot be written (the choice then lasts for this run only).
bool WriteMuted(const std::string& path, bool muted);

} // namespace game

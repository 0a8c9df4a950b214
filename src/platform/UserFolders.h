#pragma once
// Folders of the user and of the running program, as the freedesktop conventions name them.

#include <string>

namespace platform {

// Full path of the running executable (resolved /proc/self/exe); empty when unknown.
std::string ExecutablePath();

// True when files can be created in the folder (also for root on a read-only file system).
bool IsWritableFolder(const std::string& folder);
// True when this user may replace the file: the file and its folder are writable.
bool IsReplaceableFile(const std::string& path);

// $XDG_CONFIG_HOME, else $HOME/.config.
std::string ConfigHome();
// $XDG_DATA_HOME, else $HOME/.local/share.
std::string DataHome();
// $XDG_STATE_HOME, else $HOME/.local/state.
std::string StateHome();
// The desktop folder of xdg-user-dirs (XDG_DESKTOP_DIR in user-dirs.dirs), else $HOME/Desktop.
std::string DesktopFolder();

} // namespace platform

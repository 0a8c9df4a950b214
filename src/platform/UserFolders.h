#pragma once
// Folders of the user and of the running program, as the freedesktop conventions name them.

#include <string>

namespace platform {

// Set by a bundle's stub for the launcher it starts from the unpacked runtime: the bundle's path.
inline constexpr const char* kBundlePathVariable = "LAUNCHER_BUNDLE";

// The file this launcher was started from: the bundle that carries it, when it runs from one;
// otherwise the running executable (resolved /proc/self/exe). Empty when unknown.
std::string ExecutablePath();
// The bundle this launcher was started from; empty when it runs as a plain executable. Read
// once; the variable is then taken out of the environment, so that no program started later
// (a browser, a helper) mistakes itself for a bundled launcher.
std::string BundlePath();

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

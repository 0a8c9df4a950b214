#pragma once
// Desktop launchers (freedesktop .desktop files), the Linux form of a shell shortcut.

#include <string>

namespace platform {

// Writes a launcher of type Application named `name` that starts `target` without arguments,
// and marks it executable (desktops only trust executable launchers). False when it cannot be
// written.
bool WriteDesktopEntry(const std::string& entryPath, const std::string& name, const std::string& target);

// Reads the program that a launcher starts: the first word of its Exec= line, unquoted.
bool ReadDesktopEntryTarget(const std::string& entryPath, std::string& target);

// Exec= value for a program path, quoted as the desktop entry format requires, and back.
std::string QuoteExecArgument(const std::string& path);
bool FirstExecArgument(const std::string& execValue, std::string& argument);

} // namespace platform

#pragma once
// The two optional start-up steps that tie the launcher into the user's system: the browser
// emulation setting of the embedded pages, and a desktop launcher for the executable.

#include <string>

namespace platform {
class BrowserEmulationStore;
}

namespace app {

// Emulation value for a browser major version: 0 (nothing to write), 8000, 9000, 10000, 10001.
unsigned BrowserEmulationValue(int majorVersion);

// Writes the emulation value for the executable's file name. False means the store could not be
// opened or written: the message was shown and the process has to end with exit code -1.
bool WriteBrowserEmulation(const std::string& executablePath, platform::BrowserEmulationStore& store);

// True when a launcher in the desktop folder starts the executable (any file name; at most 1001
// launchers are examined).
bool FindDesktopShortcut(const std::string& executablePath, const std::string& desktopFolder);

// Creates the desktop launcher unless the program runs from the desktop itself or a launcher for
// it already exists. It is named after `initname`, or the executable's name less its extension.
void EnsureDesktopShortcut(const std::string& executablePath, const std::string& desktopFolder,
                           const std::string& initname);

// Writes the launcher file; failures are not reported.
void CreateShortcut(const std::string& targetPath, const std::string& linkPath, const std::string& name);

} // namespace app

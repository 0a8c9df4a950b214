#pragma once
// Process-wide preparation of the Flash player host (Ruffle inside Qt WebEngine).

#include <QByteArray>

namespace platform {

// The URL scheme the player page, Ruffle's files and the movies are served from, from memory.
inline constexpr char kFlashScheme[] = "launcherflash";

// Call in main() before the QApplication is created: registers the URL scheme and, when the
// process runs as root (where Chromium refuses its sandbox), turns the sandbox off.
void PrepareFlashPlayerHost();

} // namespace platform

#pragma once

#include <string>

namespace platform {
class IShockwaveFlash;
}

namespace preview {

// Hands the movie file to the control and starts it: a SWF file as it is, or, with a key, a game
// loader decrypted in memory as the game window does. Either way it plays as the game frame does:
// its address is its file's and its local security is lifted. False with the reason in `error` when the
// file cannot be read (or is empty, or larger than a movie can be).
bool LoadPreviewMovie(platform::IShockwaveFlash* control, const std::string& path, const std::string& key,
                      std::string& error);

} // namespace preview

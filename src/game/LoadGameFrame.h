#pragma once

#include <filesystem>
#include <string>

namespace platform {
class IShockwaveFlash;
}

namespace game {

// Reads the encrypted game frame file, decrypts it in memory with the 16-character key, loads the
// movie into the control from a FlashMemoryStream and starts it. True when the movie was handed
// over and started. A missing, empty or unreadable file, or no control, gives false without a
// message; a file that does not decrypt shows "load game main engineer error". The plain movie
// never touches the disk.
bool LoadGameFrame(platform::IShockwaveFlash* control, const std::filesystem::path& path,
                   const std::string& key);

} // namespace game

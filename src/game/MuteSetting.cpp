#include "game/MuteSetting.h"

#include <filesystem>
#include <fstream>

namespace game {

std::string MuteSettingPath(const std::string& gameDataFolder) {
    return gameDataFolder + "/muted";
}

bool ReadMuted(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    return file >> text && text == "1";
}

bool WriteMuted(const std::string& path, bool muted) {
    std::error_code ignored;
    const std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream out(path, std::ios::trunc);
    out << (muted ? "1" : "0") << '\n';
    return bool(out.flush());
}

} // namespace game

#include "game/StartAtBoot.h"

#include "package/IniDocument.h"

#include <fstream>

namespace game {

std::string StartAtBootConfigPath(const std::string& currentFolder, const std::string& desktopFolder,
                                  const std::string& dataHome) {
    const std::string& folder = currentFolder == desktopFolder ? dataHome : currentFolder;
    return folder + "/config.ini";
}

bool ReadStartAtBoot(const std::string& configPath) {
    // A small settings file; anything larger is not ours.
    constexpr std::streamsize kMaxBytes = 1 << 20;
    std::ifstream in(configPath, std::ios::binary);
    if (!in)
        return false;
    std::string text(static_cast<size_t>(kMaxBytes), '\0');
    in.read(text.data(), kMaxBytes);
    text.resize(static_cast<size_t>(in.gcount()));
    package::IniDocument ini;
    if (!ini.Parse(text.data(), text.size()))
        return false;
    return ini.GetInt("Setup", "AutoBoot", 0) >= 1;
}

} // namespace game

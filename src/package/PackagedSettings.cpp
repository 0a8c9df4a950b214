/*
 * Reads one key of the "global" section from the settings text packed behind an executable given
 * as bytes, opening the archive on its own with no message boxes. A missing package or item, an
 * unopenable archive or a failed parse gives nullopt; a missing key gives an empty string.
 */
#include "package/PackagedSettings.h"

#include "package/IniDocument.h"
#include "package/MemoryZipArchive.h"
#include "platform/ExecutableImage.h"

#include <vector>

namespace package {

std::optional<std::string> PackagedGlobalText(const std::uint8_t* executable, std::size_t size,
                                              const char* key) {
    const auto imageEnd = platform::ExecutableImageEnd(executable, size);
    if (!imageEnd || *imageEnd >= size)
        return std::nullopt;
    MemoryZipArchive archive;
    std::vector<std::uint8_t> text;
    IniDocument settings;
    const auto offset = static_cast<std::size_t>(*imageEnd);
    if (!archive.Open(executable + offset, size - offset) || !archive.ReadItem("config/cg.txt", text) ||
        !settings.Parse(reinterpret_cast<const char*>(text.data()), text.size()))
        return std::nullopt;
    return settings.GetText("global", key, "");
}

} // namespace package

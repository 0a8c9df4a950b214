// Executable image end and in-place archive opening on arbitrary bytes: input that looks like
// an executable is searched for its appended package, anything else is opened as an archive.
#include "package/MemoryZipArchive.h"
#include "platform/ExecutableImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t offset = 0;
    if (auto end = platform::ExecutableImageEnd(data, size)) {
        if (*end >= size)
            return 0;
        offset = static_cast<std::size_t>(*end);
    }
    package::MemoryZipArchive archive;
    if (!archive.Open(data + offset, size - offset))
        return 0;
    std::vector<std::uint8_t> item;
    for (const auto& name : archive.ItemNames()) {
        archive.ReadItem(name, item);
        archive.ReadItem(name, item, true);
    }
    return 0;
}

#include "service/CheckValue.h"

#include "service/CacheMask.h"
#include "service/Crc32.h"
#include "service/support/CFileStream.h"

#include <algorithm>
#include <vector>

using namespace norlib::stream;

namespace {

std::string suffixes;

} // namespace

void SetCheckValueSuffixList(const std::string& suffixList) {
    suffixes = suffixList;
}

bool IsListedType(const std::string& path) {
    size_t dot = path.rfind('.');
    return dot != std::string::npos && suffixes.find(path.substr(dot + 1)) != std::string::npos;
}

uint32_t ComputeCheckValue(const std::string& path, const void* data, size_t length, bool removeMask) {
    if (path.find('.') == std::string::npos)
        return 0;
    bool listed = IsListedType(path);
    if (data != nullptr && length > 0)
        return listed ? Crc32(0, data, length) : static_cast<uint32_t>(length);
    CFileStream file(path.c_str(), StreamShareRead | StreamRead | StreamWrite);
    if (!file.IsOpen())
        return 0;
    if (!listed)
        return static_cast<uint32_t>(file.Size());
    std::vector<char> chunk(64 * 1024);
    uint32_t crc = 0;
    bool first = true;
    for (;;) {
        int64_t got = file.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
        if (got <= 0)
            break;
        if (first && removeMask)
            ApplyCacheMask(chunk.data(), std::min<size_t>(static_cast<size_t>(got), kCacheMaskSpan));
        first = false;
        crc = Crc32(crc, chunk.data(), static_cast<size_t>(got));
    }
    return crc;
}

#include "service/WriteCacheFile.h"

#include "service/CacheMask.h"
#include "service/WriteWholeFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

bool WriteCacheFile(const std::string& path, const std::vector<char>& body) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0)
            std::filesystem::create_directories(path.substr(0, slash), error);
    }
    char head[kCacheMaskSpan];
    const size_t headLength = std::min(body.size(), kCacheMaskSpan);
    std::memcpy(head, body.data(), headLength);
    ApplyCacheMask(head, headLength);
    return WriteWholeFile(
        path, {FilePiece{head, headLength}, FilePiece{body.data() + headLength, body.size() - headLength}});
}

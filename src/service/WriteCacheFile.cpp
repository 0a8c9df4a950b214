#include "service/WriteCacheFile.h"

#include "service/CacheMask.h"
#include "service/WriteWholeFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

bool WriteCacheFile(const std::string& path, std::vector<char>& body) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0)
            std::filesystem::create_directories(path.substr(0, slash), error);
    }
    ApplyCacheMask(body.data(), std::min(body.size(), kCacheMaskSpan));
    return WriteWholeFile(path, body.data(), body.size());
}

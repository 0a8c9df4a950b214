#include "service/WriteCacheFile.h"

#include "service/CCurlHttpRequest.h"
#include "service/CacheMask.h"
#include "service/Crc32.h"
#include "service/WriteWholeFile.h"
#include "service/support/Log.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

bool WriteCacheFile(const std::string& cacheFolder, const std::string& relative,
                    const std::vector<char>& body) {
    char head[kCacheMaskSpan];
    const size_t headLength = std::min(body.size(), kCacheMaskSpan);
    std::memcpy(head, body.data(), headLength);
    ApplyCacheMask(head, headLength);
    return WriteFileBeneath(
        cacheFolder, relative,
        {FilePiece{head, headLength}, FilePiece{body.data() + headLength, body.size() - headLength}},
        WriteOptions{.createFolders = true, .durable = true});
}

bool StoreFetchedBody(const CCurlHttpRequest& request, const std::vector<char>& body) {
    if (request.storeOnlyWithCrc && Crc32(0, body.data(), body.size()) != *request.storeOnlyWithCrc) {
        norlib::Log(norlib::LogLevelError, "%s differs from the dictionary, not cached",
                    request.localPath.c_str());
        return false;
    }
    std::string root = request.cacheRoot;
    const std::string& path = request.localPath;
    if (root.empty()) {
        size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return false;
        root = path.substr(0, slash + 1);
        std::error_code error;
        std::filesystem::create_directories(root, error);
    }
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
        return false;
    return WriteCacheFile(root, path.substr(root.size()), body);
}

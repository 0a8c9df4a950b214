#pragma once
// The runtime image inside a bundle: a header line naming the image's key, then a zstd-compressed
// ustar archive of the runtime folder (folders and regular files only). The key is the SHA-256 of
// the archive, so unpacking checks every byte against it.

#include "bundle/RuntimeSection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bundle {

// First bytes of the image, followed by the 64 hex digits of the key and a newline.
inline constexpr const char* kRuntimeImageMagic = "LAUNCHER-RUNTIME-1 ";

// One regular file of an unpacked runtime: path relative to its folder, and size.
struct RuntimeFile {
    std::string path;
    std::uint64_t size = 0;
};

// The key written in the image's header; empty when the header is not one.
std::string ReadRuntimeKey(int fd, const FileRange& image);

// Unpacks the image into the existing, empty folder `target`. Fails (with `error` saying why) when
// the archive is damaged, names a path outside the folder, or does not hash to `key`.
bool UnpackRuntimeImage(int fd, const FileRange& image, const std::string& key, const std::string& target,
                        std::vector<RuntimeFile>& files, std::string& error);

} // namespace bundle

#pragma once
// Finds the runtime image that the bundling step placed in a named section of the stub's own ELF
// file. Being a section, the image counts as part of the executable image, so a package appended
// behind the bundle is found exactly as behind a plain launcher.

#include <cstdint>
#include <optional>
#include <string>

namespace bundle {

// Name of the section that holds the runtime image.
inline constexpr const char* kRuntimeSectionName = ".launcher_runtime";

struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The file range of section `name` in the 64-bit little-endian ELF file open as `fd`; nothing
// when there is no such section or the headers do not fit in the file.
std::optional<FileRange> FindElfSection(int fd, const std::string& name);

} // namespace bundle

#pragma once
// Builds the ZIP archive that is appended to the launcher executable: entries deflated, names
// marked as UTF-8 (general-purpose flag bit 11), offsets counted from the archive's first byte.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace package {

struct ArchiveEntry {
    std::string name; // path inside the archive, "/" separated
    std::vector<std::uint8_t> data;
    std::time_t modified = 0;
};

// Appends the archive of entries (in the given order) to out. False when an entry or the whole
// archive is too large for a plain (non-ZIP64) archive, or compression fails.
bool WriteZipArchive(const std::vector<ArchiveEntry>& entries, std::vector<std::uint8_t>& out);

} // namespace package

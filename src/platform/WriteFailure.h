#pragma once
// Why a file could not be written where the launcher keeps its files, found after the fact from
// the file system itself: a folder that cannot be written (missing, read-only, not ours, or a
// folder standing where the file goes) or a file system without room for the bytes.

#include <cstdint>
#include <string>

namespace platform {

enum class WriteFailure { NotWritable, DiskFull, Unknown };

// path: the file that was to be written; bytes: how many it was to hold.
WriteFailure DiagnoseWriteFailure(const std::string& path, std::uint64_t bytes);

} // namespace platform

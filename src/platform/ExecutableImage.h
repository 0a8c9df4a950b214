#pragma once
// Where the program image of an executable file ends, so that whatever follows it (the
// appended package) can be found. Knows Windows PE images and the ELF images of our own
// Linux executable. Every offset taken from the headers is checked against the file size.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

// File offset just behind the executable image, or nothing when the bytes are no PE or ELF
// image or their headers do not fit in the file. The result may lie beyond the file's end when
// the file was cut short behind its headers.
std::optional<std::uint64_t> ExecutableImageEnd(const std::uint8_t* data, std::size_t size);

// PE: end of the last section-table entry's raw data (raw offset + raw size).
std::optional<std::uint64_t> PeImageEnd(const std::uint8_t* data, std::size_t size);

// ELF (32 or 64 bit, either byte order): the furthest of the section header table's end, the
// end of every section's file data and the end of every segment's file data.
std::optional<std::uint64_t> ElfImageEnd(const std::uint8_t* data, std::size_t size);

} // namespace platform

#pragma once
// The addresses the loading window asks, shared with the publisher's deployment check.

#include <cstddef>
#include <string>

namespace loading {

// The start address with the resource service's port and the client version appended.
std::string StartRequestAddress(const std::string& startAddress, int port);

// The content server's base address as files are fetched from it: ends with "/".
std::string ContentBase(const std::string& cdnUrl);

// Bytes of the content server's address the application keeps, and the resource service keeps of
// that: the game's resources come from an address cut there.
inline constexpr size_t kMaxCdnAddress = 259;
inline constexpr size_t kMaxServedCdnAddress = 127;

} // namespace loading

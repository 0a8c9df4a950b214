#pragma once
// The addresses the loading window asks, shared with the publisher's deployment check.

#include <string>

namespace loading {

// The start address with the resource service's port and the client version appended.
std::string StartRequestAddress(const std::string& startAddress, int port);

// The content server's base address as files are fetched from it: ends with "/".
std::string ContentBase(const std::string& cdnUrl);

} // namespace loading

#pragma once
// The settings text of a packaged launcher held in memory (an update on its way in), read the
// way the launcher reads its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace package {

// The value of key in [global] of the package's "config/cg.txt" ("" when absent); nothing when
// the bytes carry no readable package or settings text.
std::optional<std::string> PackagedGlobalText(const std::uint8_t* executable, std::size_t size,
                                              const char* key);

} // namespace package

#pragma once
// Limits that every HTTP transfer of the launcher keeps, whoever makes it: the resource service's
// client and the player page's own loads.

#include <cstddef>

namespace platform {

// Redirects a transfer follows at most.
inline constexpr long kMaxRedirects = 5;
// How long a transfer may receive nothing before it ends.
inline constexpr int kStallSeconds = 10;
// Largest body a transfer may bring.
inline constexpr size_t kMaxBodyBytes = size_t{256} << 20;

} // namespace platform

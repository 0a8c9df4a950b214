#pragma once

#include <array>
#include <cstdint>

namespace platform {

// The 6-byte hardware (MAC) address of the first network interface, in interface order, that is
// not a loopback interface and has a non-zero 6-byte hardware address. False when there is none.
bool FirstHardwareAddress(std::array<uint8_t, 6>& address);

} // namespace platform

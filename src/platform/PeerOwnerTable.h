#pragma once
// The kernel's tables of TCP sockets (/proc/net/tcp, /proc/net/tcp6): which user owns the socket
// with given ends. The way to a socket's owner where socket diagnostics over netlink are refused.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The two ends of a TCP socket as that socket sees them. Addresses in network byte order, an
// IPv4 address in its IPv4-mapped IPv6 form: the tables list the same connection either way,
// depending on the family of the socket at each end. Ports in host byte order.
struct SocketEnds {
    std::array<uint8_t, 16> localAddress{};
    uint16_t localPort = 0;
    std::array<uint8_t, 16> remoteAddress{};
    uint16_t remotePort = 0;

    bool operator==(const SocketEnds&) const = default;
};

// The owner of the socket with the ends `wanted` in the socket table at `path`, read line by line
// up to the first match. Nothing when the table cannot be read or does not list the socket; then
// `why` says which.
std::optional<uint32_t> FindOwnerInSocketTable(const std::string& path, const SocketEnds& wanted,
                                               std::string& why);

} // namespace platform

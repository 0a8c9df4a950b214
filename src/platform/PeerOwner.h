#pragma once
// Which user owns the other end of a loopback TCP connection, asked of the kernel's socket
// diagnostics (NETLINK_SOCK_DIAG). A local service without a login of its own serves only the
// processes of the user it runs as.

#include <cstdint>
#include <optional>

namespace platform {

// Holds one diagnostics socket for all its lookups, so that a lookup needs no descriptor of its
// own when the process has none left. One thread at a time.
class PeerOwnerLookup {
public:
    PeerOwnerLookup();
    ~PeerOwnerLookup();
    PeerOwnerLookup(const PeerOwnerLookup&) = delete;
    PeerOwnerLookup& operator=(const PeerOwnerLookup&) = delete;

    // The user id that owns the peer socket of the connected TCP socket `handle` (IPv4 or IPv6),
    // when that socket lives on this machine; nothing when the kernel does not know it or cannot
    // be asked.
    std::optional<uint32_t> FindPeerOwner(int handle);
    // True when the peer of `handle` belongs to the user this process runs as. An unknown owner
    // counts as another user.
    bool IsPeerOfThisUser(int handle);

private:
    bool Open();

    int diag_ = -1;
    uint32_t sequence_ = 0;
};

} // namespace platform

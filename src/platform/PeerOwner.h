#pragma once
// Which user owns the other end of a loopback TCP connection, asked of the kernel's socket
// diagnostics (NETLINK_SOCK_DIAG), or where those are refused (some containers and sandboxes, a
// kernel without them for a family) read from its socket tables. A local service without a login
// of its own serves only the processes of the user it runs as.

#include <cstdint>
#include <optional>
#include <string>

struct sockaddr_storage;

namespace platform {

// Where a lookup may ask.
struct PeerOwnerRoutes {
    // Off: only the socket tables are read.
    bool socketDiagnostics = true;
    std::string ipv4Table = "/proc/net/tcp";
    std::string ipv6Table = "/proc/net/tcp6";
};

// Holds one diagnostics socket for all its lookups, so that a lookup needs no descriptor of its
// own when the process has none left. One thread at a time.
class PeerOwnerLookup {
public:
    explicit PeerOwnerLookup(PeerOwnerRoutes routes = {});
    ~PeerOwnerLookup();
    PeerOwnerLookup(const PeerOwnerLookup&) = delete;
    PeerOwnerLookup& operator=(const PeerOwnerLookup&) = delete;

    // The user id that owns the peer socket of the connected TCP socket `handle` (IPv4 or IPv6),
    // when that socket lives on this machine; nothing when the kernel does not know it or cannot
    // be asked, and then Failure() says why.
    std::optional<uint32_t> FindPeerOwner(int handle);
    // True when the peer of `handle` belongs to the user this process runs as. An unknown owner
    // counts as another user.
    bool IsPeerOfThisUser(int handle);
    // Why the last lookup found no owner, one line naming each route and its answer; empty after
    // a lookup that found one.
    const std::string& Failure() const { return failure_; }

private:
    bool Open();
    std::optional<uint32_t> AskSocketDiagnostics(const sockaddr_storage& local, const sockaddr_storage& peer,
                                                 std::string& why);

    PeerOwnerRoutes routes_;
    int diag_ = -1;
    uint32_t sequence_ = 0;
    // The diagnostics socket once gave no answer in time; later lookups do not wait for it again.
    bool diagnosticsSilent_ = false;
    std::string failure_;
};

// True when the other end of the connected TCP socket `handle` is a socket this process holds
// itself: a connection the process made to its own server. Reads the process's descriptor table,
// so it is for the few connections that need the answer. Any thread.
bool IsPeerOfThisProcess(int handle);

} // namespace platform

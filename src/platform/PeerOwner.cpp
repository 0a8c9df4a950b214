#include "platform/PeerOwner.h"

#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// The kernel answers a single-socket request at once; this only bounds a kernel that does not.
constexpr int kAnswerWaitMs = 1000;

// Copies the address and port of `address` into a diagnostics socket id (network byte order).
bool ToSockId(const sockaddr_storage& address, __be16& port, __be32 (&words)[4]) {
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        port = v4.sin_port;
        words[0] = v4.sin_addr.s_addr;
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        port = v6.sin6_port;
        std::memcpy(words, &v6.sin6_addr, sizeof words);
        return true;
    }
    return false;
}

} // namespace

PeerOwnerLookup::PeerOwnerLookup() {
    Open();
}

PeerOwnerLookup::~PeerOwnerLookup() {
    if (diag_ >= 0)
        ::close(diag_);
}

bool PeerOwnerLookup::Open() {
    if (diag_ < 0)
        diag_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_SOCK_DIAG);
    return diag_ >= 0;
}

std::optional<uint32_t> PeerOwnerLookup::FindPeerOwner(int handle) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        local.ss_family != peer.ss_family || !Open())
        return std::nullopt;

    // The peer's socket seen from its own side: its source is our peer, its destination is us.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = ++sequence_;
    message.request.sdiag_family = static_cast<__u8>(peer.ss_family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (!ToSockId(peer, message.request.id.idiag_sport, message.request.id.idiag_src) ||
        !ToSockId(local, message.request.id.idiag_dport, message.request.id.idiag_dst))
        return std::nullopt;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag_, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof message))
        return std::nullopt;

    // Answers to earlier requests that timed out are skipped by their sequence number.
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        pollfd answer{diag_, POLLIN, 0};
        if (::poll(&answer, 1, kAnswerWaitMs) != 1)
            return std::nullopt;
        const ssize_t received = ::recv(diag_, buffer, sizeof buffer, 0);
        if (received <= 0)
            return std::nullopt;
        const size_t length = static_cast<size_t>(received);
        for (size_t at = 0; at + sizeof(nlmsghdr) <= length;) {
            const auto* reply = reinterpret_cast<const nlmsghdr*>(buffer + at);
            if (reply->nlmsg_len < sizeof(nlmsghdr) || at + reply->nlmsg_len > length)
                break;
            at += NLMSG_ALIGN(reply->nlmsg_len);
            if (reply->nlmsg_seq != sequence_)
                continue;
            if (reply->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                reply->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return std::nullopt; // NLMSG_ERROR: no such socket here, or diagnostics unavailable
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
            // Only the socket asked for counts: its ports must be the ones of the request.
            if (found->id.idiag_sport != message.request.id.idiag_sport ||
                found->id.idiag_dport != message.request.id.idiag_dport)
                return std::nullopt;
            return found->idiag_uid;
        }
    }
}

bool PeerOwnerLookup::IsPeerOfThisUser(int handle) {
    const std::optional<uint32_t> owner = FindPeerOwner(handle);
    return owner && *owner == static_cast<uint32_t>(::geteuid());
}

} // namespace platform

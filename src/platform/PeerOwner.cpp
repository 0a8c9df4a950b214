#include "platform/PeerOwner.h"

#include "platform/PeerOwnerTable.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// The kernel answers a single-socket request at once; this only bounds a kernel that does not.
constexpr int kAnswerWaitMs = 1000;

std::string SystemText(int code) {
    return std::generic_category().message(code);
}

// Copies the address and port of `address` into a diagnostics socket id (network byte order).
void ToSockId(const sockaddr_storage& address, __be16& port, __be32 (&words)[4]) {
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        port = v4.sin_port;
        words[0] = v4.sin_addr.s_addr;
    } else {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        port = v6.sin6_port;
        std::memcpy(words, &v6.sin6_addr, sizeof words);
    }
}

// The address and port of `address` as the socket tables hold them.
void ToTableEnd(const sockaddr_storage& address, std::array<uint8_t, 16>& bytes, uint16_t& port) {
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        bytes = {};
        bytes[10] = bytes[11] = 0xff;
        std::memcpy(&bytes[12], &v4.sin_addr, 4);
        port = ntohs(v4.sin_port);
    } else {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        std::memcpy(bytes.data(), &v6.sin6_addr, bytes.size());
        port = ntohs(v6.sin6_port);
    }
}

} // namespace

PeerOwnerLookup::PeerOwnerLookup(PeerOwnerRoutes routes) : routes_(std::move(routes)) {
    if (routes_.socketDiagnostics)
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
    failure_.clear();
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
        failure_ = "not a connected socket: " + SystemText(errno);
        return std::nullopt;
    }
    if (local.ss_family != peer.ss_family || (local.ss_family != AF_INET && local.ss_family != AF_INET6)) {
        failure_ = "not a connection over IPv4 or IPv6";
        return std::nullopt;
    }

    std::string diagnostics = "not asked";
    if (routes_.socketDiagnostics) {
        if (const auto owner = AskSocketDiagnostics(local, peer, diagnostics))
            return owner;
    }

    // The peer's socket seen from its own side: its local end is our peer, its remote end is us.
    SocketEnds wanted;
    ToTableEnd(peer, wanted.localAddress, wanted.localPort);
    ToTableEnd(local, wanted.remoteAddress, wanted.remotePort);
    // The ends of an IPv4 connection are listed in the IPv4 table for a socket of that family, in
    // the IPv6 one (IPv4-mapped) for a socket of the other.
    const bool overIpv4 = local.ss_family == AF_INET ||
                          IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<const sockaddr_in6&>(local).sin6_addr);
    failure_ = "socket diagnostics: " + diagnostics;
    for (const std::string* table : {&routes_.ipv4Table, &routes_.ipv6Table}) {
        if (table == &routes_.ipv4Table && !overIpv4)
            continue;
        std::string why;
        if (const auto owner = FindOwnerInSocketTable(*table, wanted, why)) {
            failure_.clear();
            return owner;
        }
        failure_ += "; " + why;
    }
    return std::nullopt;
}

std::optional<uint32_t> PeerOwnerLookup::AskSocketDiagnostics(const sockaddr_storage& local,
                                                              const sockaddr_storage& peer,
                                                              std::string& why) {
    if (diagnosticsSilent_) {
        why = "gave no answer within " + std::to_string(kAnswerWaitMs) + " ms before, not asked again";
        return std::nullopt;
    }
    if (!Open()) {
        why = "cannot be opened: " + SystemText(errno);
        return std::nullopt;
    }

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
    ToSockId(peer, message.request.id.idiag_sport, message.request.id.idiag_src);
    ToSockId(local, message.request.id.idiag_dport, message.request.id.idiag_dst);

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag_, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
        why = "cannot be asked: " + SystemText(errno);
        return std::nullopt;
    }

    // Answers to earlier requests that timed out are skipped by their sequence number.
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        pollfd answer{diag_, POLLIN, 0};
        const int ready = ::poll(&answer, 1, kAnswerWaitMs);
        if (ready == 0) {
            // A socket that stays silent once would hold every later connection up as long.
            why = "no answer within " + std::to_string(kAnswerWaitMs) + " ms";
            diagnosticsSilent_ = true;
            ::close(diag_);
            diag_ = -1;
            return std::nullopt;
        }
        const ssize_t received = ready < 0 ? -1 : ::recv(diag_, buffer, sizeof buffer, 0);
        if (received <= 0) {
            why = "no answer: " + SystemText(received < 0 ? errno : ECONNRESET);
            return std::nullopt;
        }
        const size_t length = static_cast<size_t>(received);
        for (size_t at = 0; at + sizeof(nlmsghdr) <= length;) {
            const auto* reply = reinterpret_cast<const nlmsghdr*>(buffer + at);
            if (reply->nlmsg_len < sizeof(nlmsghdr) || at + reply->nlmsg_len > length)
                break;
            at += NLMSG_ALIGN(reply->nlmsg_len);
            if (reply->nlmsg_seq != sequence_)
                continue;
            if (reply->nlmsg_type == NLMSG_ERROR && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
                const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error;
                why = error == ENOENT ? "no such socket, or no diagnostics for its family"
                                      : "answered: " + SystemText(error);
                return std::nullopt;
            }
            if (reply->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                reply->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                why = "answered with a message of type " + std::to_string(reply->nlmsg_type);
                return std::nullopt;
            }
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
            // Only the socket asked for counts: its ports must be the ones of the request.
            if (found->id.idiag_sport != message.request.id.idiag_sport ||
                found->id.idiag_dport != message.request.id.idiag_dport) {
                why = "answered for another socket";
                return std::nullopt;
            }
            return found->idiag_uid;
        }
    }
}

bool PeerOwnerLookup::IsPeerOfThisUser(int handle) {
    const std::optional<uint32_t> owner = FindPeerOwner(handle);
    return owner && *owner == static_cast<uint32_t>(::geteuid());
}

bool IsPeerOfThisProcess(int handle) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return false;
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return false;
    bool found = false;
    // The peer's socket, seen from its own side: its local end is our peer, its peer is us.
    while (const dirent* entry = ::readdir(descriptors)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == handle || fd == ::dirfd(descriptors))
            continue;
        sockaddr_storage itsLocal{};
        sockaddr_storage itsPeer{};
        socklen_t itsLocalLength = sizeof itsLocal;
        socklen_t itsPeerLength = sizeof itsPeer;
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&itsLocal), &itsLocalLength) !=
                0 ||
            itsLocalLength != peerLength || std::memcmp(&itsLocal, &peer, peerLength) != 0)
            continue;
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&itsPeer), &itsPeerLength) == 0 &&
            itsPeerLength == localLength && std::memcmp(&itsPeer, &local, localLength) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(descriptors);
    return found;
}

} // namespace platform

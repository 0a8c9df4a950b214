#include "platform/PeerOwner.h"
#include "platform/PeerOwnerTable.h"
#include "support/ForkedChild.h"
#include "support/TempDir.h"
#include "support/TextFile.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A descriptor closed when it goes out of scope.
struct Handle {
    int fd = -1;
    explicit Handle(int f = -1) : fd(f) {}
    ~Handle() {
        if (fd >= 0)
            close(fd);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// A listening loopback socket of the given family on a free port; fd -1 when the family has no
// loopback here.
struct Listener {
    Handle handle;
    sockaddr_storage address{};
    socklen_t length = 0;

    explicit Listener(int family) {
        handle.fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (handle.fd < 0)
            return;
        if (family == AF_INET) {
            auto& v4 = reinterpret_cast<sockaddr_in&>(address);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof v4;
        } else {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            length = sizeof v6;
        }
        if (bind(handle.fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(handle.fd, 8) != 0 ||
            getsockname(handle.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(handle.fd);
            handle.fd = -1;
        }
    }

    // A client socket of `family` connected to this listener. An IPv6 client of an IPv4 listener
    // connects to the IPv4-mapped address, so its socket holds IPv4-mapped ends.
    int Connect(int family) const {
        sockaddr_storage target = address;
        socklen_t targetLength = length;
        if (family == AF_INET6 && address.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
            sockaddr_in6 mapped{};
            mapped.sin6_family = AF_INET6;
            mapped.sin6_port = v4.sin_port;
            if (inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr) != 1)
                return -1;
            std::memcpy(&target, &mapped, sizeof mapped);
            targetLength = sizeof mapped;
        }
        const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&target), targetLength) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    // The next connection, waiting at most ten seconds.
    int Accept() const {
        pollfd waiting{handle.fd, POLLIN, 0};
        if (poll(&waiting, 1, 10000) != 1)
            return -1;
        return accept4(handle.fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
};

struct Route {
    const char* name;
    int listenFamily;
    int clientFamily;
    bool socketDiagnostics; // off: the socket tables alone, as where netlink is refused
};

const Route kRoutes[] = {
    {"IPv4_Diagnostics", AF_INET, AF_INET, true},        {"IPv4_Tables", AF_INET, AF_INET, false},
    {"IPv6_Diagnostics", AF_INET6, AF_INET6, true},      {"IPv6_Tables", AF_INET6, AF_INET6, false},
    {"MappedIPv4_Diagnostics", AF_INET, AF_INET6, true}, {"MappedIPv4_Tables", AF_INET, AF_INET6, false},
};

platform::PeerOwnerRoutes RoutesOf(const Route& route) {
    platform::PeerOwnerRoutes routes;
    routes.socketDiagnostics = route.socketDiagnostics;
    return routes;
}

class PeerOwnerTest : public ::testing::TestWithParam<Route> {};

} // namespace

TEST_P(PeerOwnerTest, AConnectionOfThisProcessBelongsToItsUser) {
    Listener listener(GetParam().listenFamily);
    if (listener.handle.fd < 0)
        GTEST_SKIP() << "no loopback for this address family here";
    Handle client(listener.Connect(GetParam().clientFamily));
    if (client.fd < 0 && GetParam().clientFamily != GetParam().listenFamily)
        GTEST_SKIP() << "no IPv6 sockets to reach IPv4 through here";
    ASSERT_GE(client.fd, 0);
    Handle accepted(listener.Accept());
    ASSERT_GE(accepted.fd, 0);

    platform::PeerOwnerLookup lookup(RoutesOf(GetParam()));
    const auto owner = lookup.FindPeerOwner(accepted.fd);
    ASSERT_TRUE(owner.has_value()) << lookup.Failure();
    EXPECT_EQ(*owner, geteuid());
    EXPECT_EQ(lookup.Failure(), "");
    EXPECT_TRUE(lookup.IsPeerOfThisUser(accepted.fd));
    // Seen from the other end too.
    EXPECT_EQ(lookup.FindPeerOwner(client.fd), std::optional<uint32_t>(geteuid())) << lookup.Failure();
}

TEST_P(PeerOwnerTest, AConnectionOfAnotherUserBelongsToThatUser) {
    std::string why;
    const auto other = testing_support::SecondUser(why);
    if (!other)
        GTEST_SKIP() << why;
    Listener listener(GetParam().listenFamily);
    if (listener.handle.fd < 0)
        GTEST_SKIP() << "no loopback for this address family here";
    const int clientFamily = GetParam().clientFamily;

    int done[2];
    ASSERT_EQ(pipe2(done, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls between fork and exit. The connection stays open until the parent
        // has looked it up (it closes its end of the pipe).
        close(done[1]);
        if (setgid(other->gid) != 0 || setuid(other->uid) != 0)
            _exit(2);
        const int fd = listener.Connect(clientFamily);
        char byte;
        [[maybe_unused]] const ssize_t got = read(done[0], &byte, 1);
        _exit(fd >= 0 ? 0 : 3);
    }
    close(done[0]);
    Handle accepted(listener.Accept());
    platform::PeerOwnerLookup lookup(RoutesOf(GetParam()));
    const auto owner = accepted.fd >= 0 ? lookup.FindPeerOwner(accepted.fd) : std::nullopt;
    const std::string failure = lookup.Failure();
    const bool ofThisUser = accepted.fd >= 0 && lookup.IsPeerOfThisUser(accepted.fd);
    close(done[1]);
    const int exitStatus = testing_support::EndChild(child);
    ASSERT_GE(accepted.fd, 0);
    ASSERT_EQ(exitStatus, 0) << "the child connected as " << other->uid;
    EXPECT_EQ(owner, std::optional<uint32_t>(other->uid)) << failure;
    EXPECT_FALSE(ofThisUser);
}

INSTANTIATE_TEST_SUITE_P(Loopback, PeerOwnerTest, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeerOwner, ASocketWithoutPeerHasNoOwner) {
    Listener listener(AF_INET);
    ASSERT_GE(listener.handle.fd, 0);
    platform::PeerOwnerLookup lookup;
    EXPECT_FALSE(lookup.FindPeerOwner(listener.handle.fd).has_value());
    EXPECT_NE(lookup.Failure().find("not a connected socket"), std::string::npos) << lookup.Failure();
    EXPECT_FALSE(lookup.IsPeerOfThisUser(listener.handle.fd));
}

// Fails closed when no route answers, and says which routes were tried and what each answered.
TEST(PeerOwner, WithoutAnAnswerTheOwnerIsUnknownAndTheFailureSaysWhy) {
    testing_support::TempDir folder;
    const std::string header = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt"
                               "   uid  timeout inode\n";
    testing_support::WriteText(folder / "tcp", header);
    Listener listener(AF_INET);
    ASSERT_GE(listener.handle.fd, 0);
    Handle client(listener.Connect(AF_INET));
    ASSERT_GE(client.fd, 0);
    Handle accepted(listener.Accept());
    ASSERT_GE(accepted.fd, 0);

    platform::PeerOwnerRoutes routes;
    routes.socketDiagnostics = false;
    routes.ipv4Table = (folder / "tcp").string(); // lists no socket
    routes.ipv6Table = (folder / "missing").string();
    platform::PeerOwnerLookup lookup(routes);
    EXPECT_EQ(lookup.FindPeerOwner(accepted.fd), std::nullopt);
    const std::string failure = lookup.Failure();
    EXPECT_NE(failure.find("socket diagnostics: not asked"), std::string::npos) << failure;
    EXPECT_NE(failure.find(routes.ipv4Table + ": the socket is not listed"), std::string::npos) << failure;
    EXPECT_NE(failure.find(routes.ipv6Table + ": No such file or directory"), std::string::npos) << failure;
    EXPECT_FALSE(lookup.IsPeerOfThisUser(accepted.fd));
}

namespace {

// The ends of a socket as the table lookup takes them, from addresses in text (an IPv4 address
// as "::ffff:a.b.c.d").
platform::SocketEnds Ends(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort) {
    platform::SocketEnds ends;
    EXPECT_EQ(inet_pton(AF_INET6, local, ends.localAddress.data()), 1) << local;
    EXPECT_EQ(inet_pton(AF_INET6, remote, ends.remoteAddress.data()), 1) << remote;
    ends.localPort = localPort;
    ends.remotePort = remotePort;
    return ends;
}

// A row as the kernel prints it, from its fields.
std::string Row(int slot, const std::string& local, const std::string& remote, int uid) {
    return "  " + std::to_string(slot) + ": " + local + " " + remote +
           " 01 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) +
           "        0 4242 1 0000000000000000 20 4 30 10 -1\n";
}

} // namespace

// Rows written as a little-endian kernel prints them: each 32-bit word of an address as the number
// its network-order bytes make on this machine, the port as a number. Decoys print the same
// ends in the other byte order, under other users, ahead of the real rows.
TEST(PeerOwnerTable, RowsAreMatchedByBothEndsInTheKernelsByteOrder) {
    if constexpr (std::endian::native != std::endian::little)
        GTEST_SKIP() << "the fixture holds a little-endian kernel's rows";
    testing_support::TempDir folder;
    const std::string header = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt"
                               "   uid  timeout inode\n";
    std::string ipv4 = header + Row(0, "0100007F:1F90", "00000000:0000", 0) // listening on 8080
                       + Row(1, "7F000001:D431", "7F000001:1F90", 666)      // address bytes reversed
                       + Row(2, "0100007F:31D4", "0100007F:901F", 667);     // port bytes reversed
    // Rows enough to carry the match past the first read, and a line longer than any row whose
    // end looks like the right one.
    for (int slot = 3; slot < 103; ++slot)
        ipv4 += Row(slot, "0100007F:" + std::string("9C4") + std::to_string(slot % 10), "0100007F:1F90", 1);
    ipv4 += std::string(5000, ' ') + Row(103, "0100007F:D431", "0100007F:1F90", 670);
    ipv4 +=
        Row(104, "0100007F:D431", "0100007F:1F90", 1001) + Row(105, "0302010A:0050", "0100007F:1F90", 1002);
    testing_support::WriteText(folder / "tcp", ipv4);

    const std::string loopback6 = "00000000000000000000000001000000";
    const std::string mapped = "0000000000000000FFFF00000100007F";
    std::string ipv6 =
        header +
        Row(0, "00000000000000000000000000000001:D431", "00000000000000000000000000000001:1F90", 668) +
        Row(1, loopback6 + ":D431", loopback6 + ":1F90", 1003) +
        Row(2, "00000000000000000000FFFF7F000001:D432", "00000000000000000000FFFF7F000001:1F90", 669) +
        Row(3, mapped + ":D432", mapped + ":1F90", 1004);
    ipv6.pop_back(); // the last row ends without a line break
    testing_support::WriteText(folder / "tcp6", ipv6);

    struct Case {
        const char* what;
        const char* table;
        platform::SocketEnds wanted;
        std::optional<uint32_t> owner;
    };
    const Case cases[] = {
        {"IPv4 loopback", "tcp", Ends("::ffff:127.0.0.1", 54321, "::ffff:127.0.0.1", 8080), 1001},
        {"IPv4, all four bytes", "tcp", Ends("::ffff:10.1.2.3", 80, "::ffff:127.0.0.1", 8080), 1002},
        {"IPv6 loopback", "tcp6", Ends("::1", 54321, "::1", 8080), 1003},
        {"IPv4-mapped IPv6, the last row", "tcp6", Ends("::ffff:127.0.0.1", 54322, "::ffff:127.0.0.1", 8080),
         1004},
        {"the other direction is another socket", "tcp",
         Ends("::ffff:127.0.0.1", 8080, "::ffff:127.0.0.1", 54321), std::nullopt},
        {"an IPv4 socket only in the IPv4 table", "tcp6",
         Ends("::ffff:10.1.2.3", 80, "::ffff:127.0.0.1", 8080), std::nullopt},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(platform::FindOwnerInSocketTable((folder / c.table).string(), c.wanted, why), c.owner)
            << c.what << ": " << why;
        if (!c.owner) {
            EXPECT_NE(why.find("not listed"), std::string::npos) << c.what << ": " << why;
        }
    }
}

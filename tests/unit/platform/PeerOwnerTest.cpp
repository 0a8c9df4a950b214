#include "platform/PeerOwner.h"
#include "support/ForkedChild.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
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

    int Connect() const {
        const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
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

class PeerOwnerTest : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(PeerOwnerTest, AConnectionOfThisProcessBelongsToItsUser) {
    Listener listener(GetParam());
    if (listener.handle.fd < 0)
        GTEST_SKIP() << "no loopback for this address family here";
    Handle client(listener.Connect());
    ASSERT_GE(client.fd, 0);
    Handle accepted(listener.Accept());
    ASSERT_GE(accepted.fd, 0);

    platform::PeerOwnerLookup lookup;
    const auto owner = lookup.FindPeerOwner(accepted.fd);
    ASSERT_TRUE(owner.has_value()) << "the kernel's socket diagnostics answer";
    EXPECT_EQ(*owner, geteuid());
    EXPECT_TRUE(lookup.IsPeerOfThisUser(accepted.fd));
    // Seen from the other end too.
    EXPECT_EQ(lookup.FindPeerOwner(client.fd), std::optional<uint32_t>(geteuid()));
}

TEST_P(PeerOwnerTest, AConnectionOfAnotherUserBelongsToThatUser) {
    std::string why;
    const auto other = testing_support::SecondUser(why);
    if (!other)
        GTEST_SKIP() << why;
    Listener listener(GetParam());
    if (listener.handle.fd < 0)
        GTEST_SKIP() << "no loopback for this address family here";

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
        const int fd = listener.Connect();
        char byte;
        [[maybe_unused]] const ssize_t got = read(done[0], &byte, 1);
        _exit(fd >= 0 ? 0 : 3);
    }
    close(done[0]);
    Handle accepted(listener.Accept());
    platform::PeerOwnerLookup lookup;
    const auto owner = accepted.fd >= 0 ? lookup.FindPeerOwner(accepted.fd) : std::nullopt;
    const bool ofThisUser = accepted.fd >= 0 && lookup.IsPeerOfThisUser(accepted.fd);
    close(done[1]);
    const int exitStatus = testing_support::EndChild(child);
    ASSERT_GE(accepted.fd, 0);
    ASSERT_EQ(exitStatus, 0) << "the child connected as " << other->uid;
    EXPECT_EQ(owner, std::optional<uint32_t>(other->uid));
    EXPECT_FALSE(ofThisUser);
}

TEST(PeerOwner, ASocketWithoutPeerHasNoOwner) {
    Listener listener(AF_INET);
    ASSERT_GE(listener.handle.fd, 0);
    platform::PeerOwnerLookup lookup;
    EXPECT_FALSE(lookup.FindPeerOwner(listener.handle.fd).has_value());
    EXPECT_FALSE(lookup.IsPeerOfThisUser(listener.handle.fd));
}

INSTANTIATE_TEST_SUITE_P(Loopback, PeerOwnerTest, ::testing::Values(AF_INET, AF_INET6),
                         [](const auto& info) { return info.param == AF_INET ? "IPv4" : "IPv6"; });

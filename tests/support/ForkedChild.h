#pragma once
// Tests that fork a child of their own (to act as another user, or to run under other limits):
// the second user to act as, and a bounded wait for the child's end.

#include "support/PollUntil.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <csignal>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

struct OtherUser {
    uid_t uid;
    gid_t gid;
};

// The user "nobody", when this process may become it (it runs as root); otherwise nothing, and
// `why` says what is missing.
inline std::optional<OtherUser> SecondUser(std::string& why) {
    if (geteuid() != 0) {
        why = "needs root to connect as a second user";
        return std::nullopt;
    }
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
        why = "no user 'nobody' to connect as";
        return std::nullopt;
    }
    return OtherUser{nobody->pw_uid, nobody->pw_gid};
}

// Waits up to timeoutMs for the child to end, then kills it; its exit status, or -1 when it was
// killed or died of a signal.
inline int EndChild(pid_t child, int timeoutMs = 10000) {
    int status = -1;
    if (!PollUntil([&] { return waitpid(child, &status, WNOHANG) != 0; },
                   std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(5))) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A TCP connection to 127.0.0.1:port, or -1. System calls only, so a forked child may call it.
inline int ConnectToLoopback(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

} // namespace testing_support

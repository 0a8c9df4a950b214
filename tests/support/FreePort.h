#pragma once
// Loopback ports for tests. FreePort is only a first choice for a server that moves on when its
// port is taken (the resource service tries the 199 ports after it): another process may bind it
// any time after it was released. A port that has to stay taken is held by a listening socket
// (ListenOnLoopback, HeldPort).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

// A socket listening on 127.0.0.1 at a port of the kernel's choice, which lands in *port.
inline int ListenOnLoopback(int* port, int backlog = 16) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(fd, backlog);
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

// A listening loopback port held from construction to destruction.
class HeldPort {
public:
    HeldPort() : fd_(ListenOnLoopback(&port_, 1)) {}
    // That port on 127.0.0.1, unless another socket holds it already.
    explicit HeldPort(int port) : port_(port), fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 1) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~HeldPort() {
        if (fd_ >= 0)
            close(fd_);
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    int port() const { return fd_ >= 0 ? port_ : 0; } // 0 when nothing could be bound

private:
    int port_ = 0;
    int fd_ = -1;
};

// A loopback port nothing listens on right now: the kernel's pick, released at once.
inline int FreePort() {
    return HeldPort().port();
}

} // namespace testing_support

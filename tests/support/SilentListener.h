#pragma once
// A loopback listener that never accepts: connections complete in its backlog and hear nothing,
// and the bytes sent to them are never read.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

class SilentListener {
public:
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 64) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            port_ = -1;
        else
            port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { close(fd_); }
    int port() const { return port_; }
    // True when a connection is waiting to be accepted.
    bool HasConnection() const {
        pollfd wait{fd_, POLLIN, 0};
        return poll(&wait, 1, 0) == 1;
    }

private:
    int fd_ = -1;
    int port_ = -1;
};

} // namespace testing_support

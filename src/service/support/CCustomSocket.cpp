#include "service/support/CCustomSocket.h"

#include "service/support/CWideString.h"

#include "platform/SendFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace norlib::inet::socket {

CCustomSocket::~CCustomSocket() {
    Close();
}

void CCustomSocket::HandleSocketError(int code) {
    OnError(code);
    Close();
}

void CCustomSocket::CloseByPeer() {
    if (handle_ != -1) {
        if (connected_)
            NotifyDisconnected();
        ::close(handle_);
        handle_ = -1;
    }
    connected_ = false;
    blocking_ = true;
}

void CCustomSocket::Close() {
    CloseByPeer();
}

int CCustomSocket::Recv(void* buffer, int size, int flags) {
    const ssize_t n = ::recv(handle_, buffer, static_cast<size_t>(size), flags);
    if (n > 0)
        return static_cast<int>(n);
    if (n == 0) {
        CloseByPeer();
        return 0;
    }
    if (blocking_)
        return static_cast<int>(n);
    const int error = errno;
    if (error == EWOULDBLOCK || error == EAGAIN || error == EINTR)
        return -2;
    HandleSocketError(error);
    return -1;
}

int CCustomSocket::Send(const void* buffer, int size, int flags) {
    return SendPair(buffer, size, nullptr, 0, flags);
}

int CCustomSocket::SendPair(const void* first, int firstSize, const void* second, int secondSize, int flags) {
    int total = 0;
    while (total < firstSize + secondSize) {
        iovec pieces[2];
        int count = 0;
        if (total < firstSize)
            pieces[count++] = {const_cast<char*>(static_cast<const char*>(first)) + total,
                               static_cast<size_t>(firstSize - total)};
        const int intoSecond = total > firstSize ? total - firstSize : 0;
        if (secondSize > intoSecond)
            pieces[count++] = {const_cast<char*>(static_cast<const char*>(second)) + intoSecond,
                               static_cast<size_t>(secondSize - intoSecond)};
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = static_cast<size_t>(count);
        // A vanished peer must not raise SIGPIPE in the launcher.
        const ssize_t n = ::sendmsg(handle_, &message, flags | MSG_NOSIGNAL);
        if (n > 0) {
            total += static_cast<int>(n);
            continue;
        }
        if (n == 0) {
            CloseByPeer();
            return 0;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (blocking_)
            return total;
        if (error == EWOULDBLOCK || error == EAGAIN)
            return total > 0 ? total : -2;
        HandleSocketError(error);
        return -1;
    }
    return total;
}

int64_t CCustomSocket::SendFile(int file, int64_t offset, int64_t count) {
    const platform::SendFileResult result = platform::SendFileRange(handle_, file, offset, count);
    if (result.sent > 0)
        return result.sent;
    if (result.error == EAGAIN)
        return -2;
    HandleSocketError(result.error);
    return -1;
}

int CCustomSocket::Create() {
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0)
        return errno;
    // Lets a restarted service take its port back while old connections sit in TIME_WAIT.
    const int yes = 1;
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    handle_ = handle;
    return 0;
}

int CCustomSocket::SetBlocking(bool blocking) {
    if (blocking == blocking_)
        return 0;
    if (handle_ != -1) {
        const int flags = fcntl(handle_, F_GETFL);
        if (flags < 0 || fcntl(handle_, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) < 0)
            return errno;
    }
    blocking_ = blocking;
    return 0;
}

void CCustomSocket::Attach(int handle) {
    handle_ = handle;
    connected_ = handle != -1;
    if (handle != -1) {
        const int flags = fcntl(handle, F_GETFL);
        if (flags >= 0)
            fcntl(handle, F_SETFL, blocking_ ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
    }
}

int CCustomSocket::Bind(const char* host, int port) {
    string::CWideString wide(host);
    string::CAnsiString ansi;
    wide.ToAnsi(&ansi);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(ansi.c_str() ? ansi.c_str() : "", nullptr, &hints, &found) != 0 || !found)
        return EADDRNOTAVAIL;
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno;
    // Port 0 lets the system choose; keep the port it chose.
    socklen_t length = sizeof address;
    getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length);
    localAddress_ = address;
    return 0;
}

int CCustomSocket::Listen(int backlog) {
    return ::listen(handle_, backlog) == 0 ? 0 : errno;
}

int CCustomSocket::AcceptWait(int timeoutMs, int& handle, sockaddr_in& peer) {
    pollfd waiting{handle_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs);
    if (ready == 0)
        return -2;
    if (ready < 0)
        return errno == EINTR ? -2 : errno;
    socklen_t length = sizeof peer;
    const int accepted = ::accept4(handle_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (accepted < 0)
        return errno == EAGAIN || errno == ECONNABORTED || errno == EINTR ? -2 : errno;
    handle = accepted;
    return 0;
}

int CCustomSocket::SetRecvBufferSize(int bytes) {
    return setsockopt(handle_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0 ? 0 : errno;
}

int CCustomSocket::SetSendBufferSize(int bytes) {
    return setsockopt(handle_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0 ? 0 : errno;
}

int CCustomSocket::SendWithoutDelay() {
    const int yes = 1;
    return setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes) == 0 ? 0 : errno;
}

void CCustomSocket::ShutdownHandle() {
    if (handle_ != -1)
        ::shutdown(handle_, SHUT_RDWR);
}

} // namespace norlib::inet::socket

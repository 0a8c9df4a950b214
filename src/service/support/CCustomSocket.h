#pragma once
// Base of every socket of the resource service: an IPv4 TCP handle with its blocking mode and
// connection state. Error codes are errno values; -2 means "would block" or "timed out".

#include <netinet/in.h>

namespace norlib::inet::socket {

class CCustomSocket {
public:
    CCustomSocket() = default;
    CCustomSocket(const CCustomSocket&) = delete;
    CCustomSocket& operator=(const CCustomSocket&) = delete;
    virtual ~CCustomSocket();

    virtual void OnConnected() {}
    virtual void OnDisconnected() {}
    virtual void OnError(int) {}
    virtual void NotifyConnected() { OnConnected(); }
    virtual void NotifyDisconnected() { OnDisconnected(); }
    // Reports the error, then closes the socket.
    virtual void HandleSocketError(int code);
    // > 0 bytes read; 0 when the peer closed (the socket is then closed); -2 would block; -1 error.
    virtual int Recv(void* buffer, int size, int flags);
    // Sends everything it can: the total sent, 0 when the peer closed, -2 when nothing could be
    // sent without blocking, -1 on error.
    virtual int Send(const void* buffer, int size, int flags);
    // Sends the bytes of two runs as one stream, in as few calls as the socket allows; results as
    // Send.
    int SendPair(const void* first, int firstSize, const void* second, int secondSize, int flags = 0);
    // Sends up to count bytes of an open file from offset, straight from the file: the bytes sent,
    // -2 when nothing could be sent without blocking, -1 on error (also when the file ended before
    // the range: the peer was promised bytes that are gone, so the connection is closed).
    int64_t SendFile(int file, int64_t offset, int64_t count);

    int Create();
    int SetBlocking(bool blocking);
    void Attach(int handle);
    void Close();
    int Bind(const char* host, int port);
    int Listen(int backlog);
    // 0 with a new connection, -2 when the time ran out, else the error.
    int AcceptWait(int timeoutMs, int& handle, sockaddr_in& peer);
    int SetRecvBufferSize(int bytes);
    int SetSendBufferSize(int bytes);
    // Segments leave as soon as they are written (TCP_NODELAY): the end of a reply is not held
    // back until the peer acknowledges what went before it.
    int SendWithoutDelay();
    // Ends a pending AcceptWait on another thread; used when stopping a listening socket.
    void ShutdownHandle();

    int Handle() const { return handle_; }
    bool IsConnected() const { return connected_; }
    bool IsBlocking() const { return blocking_; }
    const sockaddr_in& LocalAddress() const { return localAddress_; }

private:
    void CloseByPeer();

    int handle_ = -1;
    sockaddr_in localAddress_{};
    bool blocking_ = true;
    bool connected_ = false;
};

} // namespace norlib::inet::socket

#pragma once
// A connection accepted by a CCustomServerSocket; it belongs to the server's client list.

#include "service/CCustomWorkSocket.h"

#include <netinet/in.h>
#include <string>

class CCustomServerClientSocket : public CCustomWorkSocket {
public:
    void Run() override;
    virtual void OnIdle() {}

    // Takes over an accepted handle and notes the peer (null: no peer known).
    void AttachAccepted(int handle, const sockaddr_in* peer);

    sockaddr_in peerAddress{};
    std::string peerAddressText;
    int peerPort = 0;
    bool idleCheck = true;

    static constexpr uint64_t kIdleMs = 30000;
};

#pragma once
// Listening TCP server: an accept thread takes connections into the client list, a data-processing
// thread drives every client in cycles of short passes and waits for socket readiness in between.
// A derived server must call StopListening in its own destructor, since both threads call its
// virtual operations.

#include "service/CCustomServerClientSocket.h"
#include "service/CCustomWorkSocket.h"
#include "service/support/CCSLock.h"
#include "service/support/CQueueList.h"
#include "service/support/CWakeEvent.h"

#include <atomic>
#include <cstdint>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

class CCustomServerSocket : public CCustomWorkSocket {
public:
    CCustomServerSocket();
    ~CCustomServerSocket() override;

    void Run() override;

    // Runs on the accept thread; null refuses the connection.
    virtual CCustomServerClientSocket* CreateClient(int handle, const sockaddr_in& peer) = 0;
    virtual void DestroyClient(CCustomServerClientSocket* client) { delete client; }
    virtual void OnProcessThreadStart() {}
    virtual void OnProcessThreadEnd() {}
    virtual void OnClientAccepted(CCustomServerClientSocket*) {}
    virtual bool CanListen() { return true; }
    virtual void OnStopped() {}
    virtual void ProcessClients();
    virtual void CloseAllClients();

    void SetName(const std::string& name);
    void SetHost(const std::string& host);
    void SetPort(int port) { port_ = port; }
    bool StartListening();
    bool StartProcessing();
    void StopListening();
    // Makes the data-processing thread start its next cycle now instead of waiting.
    void Wake() { wake_.Signal(); }

    const std::string& Name() const { return name_; }
    int Port() const { return port_; }

    int passesPerCycle = 5;
    uint64_t cycleBudgetMs = 300;

protected:
    norlib::container::CQueueList<CCustomServerClientSocket*>& Clients() { return clients_; }

private:
    void AcceptThreadRoutine();
    void ProcessThreadRoutine();
    void WaitForWork(int timeoutMs);

    std::atomic<int> stopped_{1};
    std::atomic<int> acceptEnded_{1};
    std::atomic<bool> processingEnded_{false};
    std::string name_;
    std::string host_ = "0.0.0.0";
    int port_ = 0;
    std::thread acceptThread_;
    std::thread processThread_;
    norlib::sync::lock::CCSLock clientLock_;
    norlib::container::CQueueList<CCustomServerClientSocket*> clients_;
    norlib::sync::CWakeEvent wake_;
    // The processing thread's wait list, kept from one wait to the next: the wake event first,
    // then the connected clients in `waiting_` order.
    std::vector<pollfd> waits_;
    std::vector<CCustomServerClientSocket*> waiting_;
};

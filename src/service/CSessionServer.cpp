#include "service/CSessionServer.h"

#include "service/IResourceResolver.h"
#include "service/support/NowMs.h"
#include "service/support/Utf8.h"

#include <atomic>

using norlib::sync::lock::CLockGuard;

namespace {

std::atomic<int> g_nextConnectionId{1};

constexpr size_t kLocalDirUnits = 259;
constexpr size_t kRemoteBaseBytes = 127;

} // namespace

CSessionServer::CSessionServer() {
    SetName("会话");
}

CSessionServer::~CSessionServer() {
    StopListening();
}

void CSessionServer::Run() {
    CCustomServerSocket::Run();
    if (resolver_)
        resolver_->DispatchCompleted();
}

CCustomServerClientSocket* CSessionServer::CreateClient(int handle, const sockaddr_in& peer) {
    auto* client = new CSessionClient(this, g_nextConnectionId++);
    client->AttachAccepted(handle, &peer);
    const std::string base = DefaultRemoteBase();
    if (!base.empty())
        client->SetRemoteBase(base);
    const std::string folder = DefaultLocalDir();
    if (!folder.empty())
        client->SetLocalDir(folder);
    return client;
}

void CSessionServer::ProcessClients() {
    auto& clients = Clients();
    clients.Flush();
    for (int i = clients.Count() - 1; i >= 0; --i) {
        auto* client = static_cast<CSessionClient*>(clients[i]);
        client->Run();
        if (!client->IsConnected() && norlib::NowMs() - client->DisconnectTimeMs() >= kClosedLifeMs) {
            clients.Remove(i);
            DestroyClient(client);
        }
    }
}

void CSessionServer::SetDefaultLocalDir(const std::string& folder) {
    CLockGuard guard(&defaultsLock_);
    defaultLocalDir_ = norlib::string::WidePrefix(folder, kLocalDirUnits);
}

std::string CSessionServer::DefaultLocalDir() {
    CLockGuard guard(&defaultsLock_);
    return defaultLocalDir_;
}

void CSessionServer::SetDefaultRemoteBase(const std::string& base) {
    CLockGuard guard(&defaultsLock_);
    defaultRemoteBase_ = base.substr(0, kRemoteBaseBytes);
}

std::string CSessionServer::DefaultRemoteBase() {
    CLockGuard guard(&defaultsLock_);
    return defaultRemoteBase_;
}

CSessionClient* CSessionServer::FindClientById(int id) {
    auto& clients = Clients();
    CLockGuard guard(clients.GetLock());
    for (int i = clients.Count() - 1; i >= 0; --i) {
        auto* client = static_cast<CSessionClient*>(clients[i]);
        if (client->IsConnected() && client->Id() == id)
            return client;
    }
    return nullptr;
}

#include "service/CCustomServerSocket.h"

#include "service/support/Log.h"
#include "service/support/NowMs.h"
#include "service/support/Utf8.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using norlib::Log;
using norlib::LogError;
using norlib::NowMs;
using norlib::sync::lock::CLockGuard;

namespace {

constexpr int kAcceptWaitMs = 3000;
// Kernel buffers of accepted connections. Windows sizes them at 32 KiB; on Linux a buffer that
// small stalls every send window on loopback for the peer's delayed acknowledgement (40 ms), so
// large files crawl. The kernel caps the value at its own maximum.
constexpr int kClientBufferBytes = 1 << 20;
constexpr size_t kNameUnits = 255;

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

CCustomServerSocket::CCustomServerSocket() : clients_(&clientLock_) {}

CCustomServerSocket::~CCustomServerSocket() {
    StopListening();
    if (processThread_.joinable())
        processThread_.join();
    CloseAllClients();
}

void CCustomServerSocket::SetName(const std::string& name) {
    name_ = norlib::string::WidePrefix(name, kNameUnits);
}

void CCustomServerSocket::SetHost(const std::string& host) {
    host_ = norlib::string::WidePrefix(host, kNameUnits);
}

void CCustomServerSocket::Run() {
    ProcessClients();
    OnRun();
}

bool CCustomServerSocket::StartListening() {
    int expected = 1;
    if (!stopped_.compare_exchange_strong(expected, 0))
        return true;
    if (int error = Create()) {
        LogError(error, "创建%s服务套接字失败", name_.c_str());
        return false;
    }
    if (int error = Bind(host_.c_str(), port_)) {
        LogError(error, "绑定%s服务器套接字到%s:%d失败", name_.c_str(), host_.c_str(), port_);
        return false;
    }
    // Linux drops the connection requests that find the accept queue full, and each such client
    // waits a whole second before it asks again: a game opening ten connections at once must
    // not, so the queue takes what the system allows instead of five.
    if (int error = Listen(SOMAXCONN)) {
        LogError(error, "无法在%s:%d端口监听%s服务", host_.c_str(), port_, name_.c_str());
        return false;
    }
    if (!CanListen())
        return false;
    acceptEnded_ = 0;
    try {
        acceptThread_ = std::thread(&CCustomServerSocket::AcceptThreadRoutine, this);
    } catch (const std::system_error& failure) {
        acceptEnded_ = 1;
        LogError(failure.code().value(), "创建%s服务器连接接受线程失败", name_.c_str());
        return false;
    }
    return true;
}

bool CCustomServerSocket::StartProcessing() {
    if (processThread_.joinable()) {
        // A thread that already ended (started before listening) is replaced by a new one.
        if (!processingEnded_)
            return true;
        processThread_.join();
    }
    processingEnded_ = false;
    try {
        processThread_ = std::thread(&CCustomServerSocket::ProcessThreadRoutine, this);
    } catch (const std::system_error& failure) {
        LogError(failure.code().value(), "创建%s服务器数据处理线程失败", name_.c_str());
        return false;
    }
    return true;
}

void CCustomServerSocket::StopListening() {
    int expected = 0;
    if (!stopped_.compare_exchange_strong(expected, 1))
        return;
    ShutdownHandle();
    if (acceptThread_.joinable())
        acceptThread_.join();
    if (Handle() != -1)
        Close();
    wake_.Signal();
    if (processThread_.joinable())
        processThread_.join();
    OnStopped();
}

void CCustomServerSocket::AcceptThreadRoutine() {
    while (stopped_ == 0) {
        int handle = -1;
        sockaddr_in peer{};
        const int result = AcceptWait(kAcceptWaitMs, handle, peer);
        if (result == -2)
            continue;
        if (result != 0) {
            if (stopped_ != 0)
                break;
            LogError(result, "CCustomServerSocket::ServerSocketAcceptThreadRoutine错误");
            SleepMs(1000);
            break;
        }
        if (stopped_ != 0) {
            ::close(handle);
            break;
        }
        CCustomServerClientSocket* client = CreateClient(handle, peer);
        if (!client) {
            LogError(0, "无法将%s套接字接受的连接设置为非阻塞模式", name_.c_str());
            ::close(handle);
            continue;
        }
        if (int error = client->SetBlocking(false)) {
            LogError(error, "无法将%s套接字接受的连接设置为非阻塞模式", name_.c_str());
            DestroyClient(client);
            continue;
        }
        if (int error = client->SetRecvBufferSize(kClientBufferBytes))
            LogError(error, "无法将%s套接字接受的连接调整接受缓冲区大小", name_.c_str());
        if (int error = client->SetSendBufferSize(kClientBufferBytes))
            LogError(error, "无法将%s套接字接受的连接调整发送缓冲区大小", name_.c_str());
        client->SetWakeEvent(&wake_);
        client->TakeInputFromWait();
        OnClientAccepted(client);
        if (client->IsConnected()) {
            clients_.Push(client);
            wake_.Signal();
        } else {
            DestroyClient(client);
        }
        Log(norlib::LogLevelInfo, "接入新连接");
        SleepMs(1);
    }
    acceptEnded_ = 1;
    wake_.Signal();
}

void CCustomServerSocket::ProcessThreadRoutine() {
    wake_.SetWaiter(std::this_thread::get_id());
    OnProcessThreadStart();
    while (acceptEnded_ == 0) {
        const uint64_t start = NowMs();
        Run();
        int passes = 1;
        while (NowMs() - start < cycleBudgetMs && passes < passesPerCycle) {
            Run();
            ++passes;
        }
        const uint64_t used = NowMs() - start;
        WaitForWork(used >= cycleBudgetMs ? 1 : static_cast<int>(cycleBudgetMs - used));
    }
    if (IsConnected())
        Close();
    OnProcessThreadEnd();
    CloseAllClients();
    wake_.SetWaiter(std::thread::id());
    processingEnded_ = true;
}

void CCustomServerSocket::WaitForWork(int timeoutMs) {
    waits_.clear();
    waiting_.clear();
    waits_.push_back({wake_.Handle(), POLLIN, 0});
    for (int i = 0; i < clients_.Count(); ++i) {
        CCustomServerClientSocket* client = clients_[i];
        if (!client->IsConnected())
            continue;
        // Bytes read by the last pass are processed by the next one, so there is no waiting.
        if (client->ReadInLastPass())
            timeoutMs = 0;
        const short events = POLLIN | (client->HasQueued() ? POLLOUT : 0);
        waits_.push_back({client->Handle(), events, 0});
        waiting_.push_back(client);
    }
    if (::poll(waits_.data(), waits_.size(), timeoutMs) <= 0)
        return;
    if (waits_[0].revents & POLLIN)
        wake_.Consume();
    for (size_t i = 0; i < waiting_.size(); ++i) {
        if (waits_[i + 1].revents & (POLLIN | POLLHUP | POLLERR))
            waiting_[i]->MarkInputReady();
    }
}

void CCustomServerSocket::ProcessClients() {
    clients_.Flush();
    for (int i = clients_.Count() - 1; i >= 0; --i) {
        CCustomServerClientSocket* client = clients_[i];
        client->Run();
        if (!client->IsConnected()) {
            clients_.Remove(i);
            DestroyClient(client);
        }
    }
}

void CCustomServerSocket::CloseAllClients() {
    CLockGuard guard(&clientLock_);
    clients_.Flush();
    for (int i = clients_.Count() - 1; i >= 0; --i) {
        clients_[i]->Close();
        DestroyClient(clients_[i]);
    }
    clients_.Empty();
}

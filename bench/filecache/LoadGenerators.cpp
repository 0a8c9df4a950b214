#include "LoadGenerators.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;
using testing_support::GameClient;

void LoadResult::Add(const LoadResult& other) {
    bytes += other.bytes;
    requests += other.requests;
    failures += other.failures;
    latenciesMs.insert(latenciesMs.end(), other.latenciesMs.begin(), other.latenciesMs.end());
}

Clients ConnectClients(int port, int count) {
    Clients clients;
    for (int c = 0; c < count; ++c) {
        auto game = std::make_unique<GameClient>();
        if (!game->Connect(port) || !game->SendHello() || !game->ReadGreeting())
            std::fprintf(stderr, "client %d cannot connect\n", c);
        clients.push_back(std::move(game));
    }
    return clients;
}

namespace {

// Runs work(0) to work(count - 1) on threads of their own at once and adds up what they measured;
// `seconds` is the wall time of them all.
template <typename Work> LoadResult OnThreads(size_t count, Work work) {
    LoadResult total;
    std::mutex mutex;
    const auto begin = Clock::now();
    std::vector<std::thread> threads;
    for (size_t t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            LoadResult mine = work(t);
            std::lock_guard<std::mutex> guard(mutex);
            total.Add(mine);
        });
    }
    for (auto& thread : threads)
        thread.join();
    total.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return total;
}

} // namespace

LoadResult RunGameClients(Clients& clients, const std::vector<Resource>& resources, double seconds,
                          size_t perClient) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    return OnThreads(clients.size(), [&](size_t c) {
        LoadResult mine;
        GameClient& game = *clients[c];
        size_t index = c * resources.size() / clients.size();
        for (size_t n = 0; n < perClient && Clock::now() < deadline; ++n) {
            const Resource& resource = resources[(index + n) % resources.size()];
            auto start = Clock::now();
            bool sent = game.SendGetFile(static_cast<uint32_t>(n), 0, 0, "b", resource.path);
            auto reply = sent ? game.ReadReply(false) : std::nullopt;
            mine.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!reply || reply->status != 0 || reply->size != resource.size) {
                ++mine.failures;
                if (!reply)
                    break;
                continue;
            }
            mine.bytes += reply->size;
            ++mine.requests;
        }
        return mine;
    });
}

namespace {

// The reply fields before the resource's bytes: command, three echoes, the tag as a string field
// with its zero byte, status and size.
constexpr size_t kReplyHeadBytes = 1 + 12 + 2 + 1 + 1 + 1 + 4; // for the one-letter tag "b"

// Longest HTTP reply head taken.
constexpr size_t kMostHttpHead = 8192;

// One connection of the event loop: the request being sent, then the reply being taken apart.
struct Connection {
    int handle = -1;
    Peer peer = Peer::Service;
    size_t next = 0; // index of the next resource
    const Resource* asked = nullptr;
    std::string request;
    size_t requestSent = 0;
    char frameHead[8 + kReplyHeadBytes];
    size_t headHave = 0;
    std::string httpHead;
    bool inBody = false;
    uint64_t bodyLeft = 0;
    Clock::time_point start;
};

// A connection (past the greeting for the service), non-blocking, for the event loop.
int ConnectRaw(int port, Peer peer) {
    GameClient game;
    if (!game.Connect(port) || (peer == Peer::Service && (!game.SendHello() || !game.ReadGreeting())))
        return -1;
    const int handle = game.ReleaseHandle();
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) | O_NONBLOCK);
    return handle;
}

uint32_t LoadU32(const char* bytes) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

void Ask(Connection& connection, const std::vector<Resource>& resources) {
    connection.asked = &resources[connection.next++ % resources.size()];
    connection.request = connection.peer == Peer::Service
                             ? GameClient::GetFileFrame(0, 0, 0, "b", connection.asked->path)
                             : "GET /" + connection.asked->path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    connection.requestSent = 0;
    connection.headHave = 0;
    connection.httpHead.clear();
    connection.inBody = false;
    connection.bodyLeft = 0;
    connection.start = Clock::now();
}

// Sends what is left of the request; false when the connection failed.
bool SendRequest(Connection& connection) {
    while (connection.requestSent < connection.request.size()) {
        ssize_t n = ::send(connection.handle, connection.request.data() + connection.requestSent,
                           connection.request.size() - connection.requestSent, MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN;
        connection.requestSent += static_cast<size_t>(n);
    }
    return true;
}

// Takes the reply fields before the resource's bytes; false when the reply is not the one asked
// for.
bool TakeFrameHead(Connection& connection, const char*& at, size_t& left) {
    const size_t take = std::min(left, sizeof connection.frameHead - connection.headHave);
    std::memcpy(connection.frameHead + connection.headHave, at, take);
    connection.headHave += take;
    at += take;
    left -= take;
    if (connection.headHave < sizeof connection.frameHead)
        return true;
    const char* head = connection.frameHead;
    const uint32_t frameLength = LoadU32(head + 4);
    const bool found = head[8 + 1 + 12 + 2 + 1 + 1] == 0;
    const uint32_t size = LoadU32(head + 8 + kReplyHeadBytes - 4);
    if (!found || size != connection.asked->size || frameLength != kReplyHeadBytes + size)
        return false;
    connection.bodyLeft = size;
    connection.inBody = true;
    return true;
}

// Takes an HTTP reply's head, up to its empty line; false unless it is a 200 with the resource's
// length.
bool TakeHttpHead(Connection& connection, const char*& at, size_t& left) {
    const size_t had = connection.httpHead.size();
    connection.httpHead.append(at, std::min(left, kMostHttpHead - had));
    const size_t end = connection.httpHead.find("\r\n\r\n");
    if (end == std::string::npos) {
        at += connection.httpHead.size() - had;
        left -= connection.httpHead.size() - had;
        return connection.httpHead.size() < kMostHttpHead;
    }
    const size_t used = end + 4 - had;
    at += used;
    left -= used;
    const std::string& head = connection.httpHead;
    const size_t length = head.find("\r\nContent-Length: ");
    if (head.compare(0, 12, "HTTP/1.1 200") != 0 || length == std::string::npos ||
        std::strtoull(head.c_str() + length + 18, nullptr, 10) != connection.asked->size)
        return false;
    connection.bodyLeft = connection.asked->size;
    connection.inBody = true;
    return true;
}

// Takes in what arrived; true when the connection is still usable. A finished reply is counted
// and the next request sent.
bool Receive(Connection& connection, const std::vector<Resource>& resources, char* scratch,
             size_t scratchSize, LoadResult& result) {
    for (;;) {
        ssize_t n = ::recv(connection.handle, scratch, scratchSize, 0);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN;
        const char* at = scratch;
        size_t left = static_cast<size_t>(n);
        while (left > 0) {
            if (!connection.inBody) {
                const bool usable = connection.peer == Peer::Service ? TakeFrameHead(connection, at, left)
                                                                     : TakeHttpHead(connection, at, left);
                if (!usable) {
                    ++result.failures;
                    return false;
                }
                if (!connection.inBody)
                    break;
            }
            size_t take = static_cast<size_t>(std::min<uint64_t>(left, connection.bodyLeft));
            connection.bodyLeft -= take;
            at += take;
            left -= take;
            if (connection.bodyLeft == 0) {
                result.bytes += connection.asked->size;
                ++result.requests;
                result.latenciesMs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - connection.start).count());
                if (left > 0) { // one request at a time: nothing may follow the reply
                    ++result.failures;
                    return false;
                }
                Ask(connection, resources);
                if (!SendRequest(connection))
                    return false;
            }
        }
    }
}

LoadResult RunEventLoop(int port, Peer peer, int connections, size_t firstOffset, size_t offsetStep,
                        const std::vector<Resource>& resources, Clock::time_point deadline) {
    LoadResult result;
    std::vector<Connection> open(static_cast<size_t>(connections));
    const int poller = epoll_create1(EPOLL_CLOEXEC);
    for (size_t c = 0; c < open.size(); ++c) {
        Connection& connection = open[c];
        connection.peer = peer;
        connection.handle = ConnectRaw(port, peer);
        if (connection.handle < 0) {
            ++result.failures;
            continue;
        }
        connection.next = firstOffset + c * offsetStep;
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.ptr = &connection;
        epoll_ctl(poller, EPOLL_CTL_ADD, connection.handle, &interest);
        Ask(connection, resources);
        SendRequest(connection);
    }
    std::vector<char> scratch(256 * 1024);
    epoll_event ready[64];
    int live = connections - static_cast<int>(result.failures);
    while (live > 0 && Clock::now() < deadline) {
        int count = epoll_wait(poller, ready, 64, 100);
        for (int i = 0; i < count; ++i) {
            auto& connection = *static_cast<Connection*>(ready[i].data.ptr);
            if (!Receive(connection, resources, scratch.data(), scratch.size(), result)) {
                epoll_ctl(poller, EPOLL_CTL_DEL, connection.handle, nullptr);
                ::close(connection.handle);
                connection.handle = -1;
                --live;
            }
        }
    }
    for (Connection& connection : open)
        if (connection.handle >= 0)
            ::close(connection.handle);
    ::close(poller);
    return result;
}

} // namespace

LoadResult RunEventClients(int port, Peer peer, int connections, int threads,
                           const std::vector<Resource>& resources, double seconds) {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const size_t step = resources.size() / static_cast<size_t>(connections);
    const int share = connections / threads;
    const int rest = connections % threads;
    return OnThreads(static_cast<size_t>(threads), [&](size_t thread) {
        const int t = static_cast<int>(thread);
        const int mine = share + (t < rest ? 1 : 0);
        // Each connection starts at its own offset, counted over all the threads' connections.
        const size_t firstConnection = static_cast<size_t>(t * share + std::min(t, rest));
        return RunEventLoop(port, peer, mine, firstConnection * step, step, resources, deadline);
    });
}

namespace {

// An identified connection's handle with sends that give up after 100 ms, so that a sender
// blocked by a service that stopped reading still sees Stop; -1 when it cannot connect.
int AbusiveConnection(int port) {
    GameClient game;
    if (!game.Connect(port) || !game.SendHello() || !game.ReadGreeting())
        return -1;
    const int handle = game.ReleaseHandle();
    timeval wait{0, 100000};
    setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    return handle;
}

// Sends `burst` over and over until stop, adding the bytes the socket took to `counted`.
void SendUntilStopped(int handle, const std::string& burst, const std::atomic<bool>& stop,
                      std::atomic<uint64_t>& counted, uint64_t unitBytes) {
    uint64_t sent = 0;
    while (!stop.load()) {
        const ssize_t n = ::send(handle, burst.data(), burst.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        sent += static_cast<uint64_t>(n);
        counted.store(sent / unitBytes);
    }
    ::close(handle);
}

} // namespace

Abusers::Abusers(int port, const std::string& largePath) {
    const int flood = AbusiveConnection(port);
    const int pipeline = AbusiveConnection(port);
    if (flood < 0 || pipeline < 0)
        std::fprintf(stderr, "abusive clients cannot connect\n");
    std::string frames;
    for (int i = 0; i < 16; ++i)
        frames += GameClient::Frame(0x7E, std::string(60000, 'f'));
    const std::string request = GameClient::GetFileFrame(1, 2, 3, "p", largePath);
    std::string requests;
    for (int i = 0; i < 256; ++i)
        requests += request;
    if (flood >= 0)
        threads_.emplace_back([this, flood, frames] { SendUntilStopped(flood, frames, stop_, flooded_, 1); });
    if (pipeline >= 0)
        threads_.emplace_back([this, pipeline, requests, unit = request.size()] {
            SendUntilStopped(pipeline, requests, stop_, pipelined_, unit);
        });
}

void Abusers::Stop() {
    stop_ = true;
    for (auto& thread : threads_)
        thread.join();
    threads_.clear();
}

} // namespace bench

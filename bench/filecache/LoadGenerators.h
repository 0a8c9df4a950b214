#pragma once
// Load generators for the resource service: game clients on their own threads, and a generator
// shaped like wrk (a few threads, each driving its share of the connections from one event loop).
// Both ask for one resource at a time per connection, count the reply bytes and keep none.

#include "BenchSupport.h"

#include "support/GameClient.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct LoadResult {
    uint64_t bytes = 0;
    uint64_t requests = 0;
    uint64_t failures = 0;
    std::vector<double> latenciesMs;
    double seconds = 0;

    void Add(const LoadResult& other);
};

using Clients = std::vector<std::unique_ptr<testing_support::GameClient>>;

Clients ConnectClients(int port, int count);

// Each client asks for the resources in turn, starting at its own offset, until the time is up or
// it has asked for `perClient` resources; one thread per client.
LoadResult RunGameClients(Clients& clients, const std::vector<Resource>& resources, double seconds,
                          size_t perClient);

// What the event loops speak: the service's protocol, or HTTP/1.1 with keep-alive to a web server
// serving the same files (the same client for both, so that neither peer is measured with a
// heavier one).
enum class Peer { Service, Http };

// `connections` connections shared by `threads` event loops, for `seconds`, each connection
// starting at its own offset in the resources.
LoadResult RunEventClients(int port, Peer peer, int connections, int threads,
                           const std::vector<Resource>& resources, double seconds);

// Two abusive clients on threads of their own until Stop: one sends frames of an unknown command
// as fast as the service takes them; the other pipelines get-file commands for `largePath` and
// never reads a reply.
class Abusers {
public:
    Abusers(int port, const std::string& largePath);
    ~Abusers() { Stop(); }
    void Stop();
    uint64_t FloodedBytes() const { return flooded_.load(); }
    uint64_t PipelinedRequests() const { return pipelined_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> flooded_{0};
    std::atomic<uint64_t> pipelined_{0};
    std::vector<std::thread> threads_;
};

} // namespace bench

// Cache misses: the local resource service fetching 500 resources from nginx on loopback and
// answering a game client, beside curl --parallel --parallel-max 10 fetching the same addresses;
// then the service's CPU time while its transfers wait on a slow server.
#include "../filecache/BenchSupport.h"

#include "service/CCurlHttpClient.h"
#include "service/support/CCObject.h"
#include "support/GameClient.h"
#include "support/HttpServerThread.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <thread>

using namespace bench;
using Clock = std::chrono::steady_clock;

namespace {

std::string FreshFolder(const char* name) {
    std::string folder = std::string("/tmp/launcher-bench-") + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

double Seconds(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Ten game clients, each asking for its share of the resources one at a time, as curl runs ten
// transfers at once.
size_t FetchThroughService(int port, const std::vector<Resource>& resources) {
    std::atomic<size_t> good{0};
    std::vector<std::thread> clients;
    for (size_t c = 0; c < 10; ++c) {
        clients.emplace_back([&, c] {
            testing_support::GameClient game;
            game.timeoutMs = 60000;
            if (!game.Connect(port) || !game.SendHello() || !game.ReadGreeting())
                return;
            for (size_t i = c; i < resources.size(); i += 10) {
                if (!game.SendGetFile(static_cast<uint32_t>(i), 0, 0, "m", resources[i].path))
                    return;
                auto reply = game.ReadReply();
                if (!reply)
                    return;
                good += reply->status == 0 && reply->body.size() == resources[i].size ? 1 : 0;
            }
        });
    }
    for (auto& client : clients)
        client.join();
    return good.load();
}

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class CountingOwner : public norlib::CCObject {
public:
    void OnCompleted(CCurlHttpResponse* response) { good += response->success ? 1 : 0; }
    size_t good = 0;
};

// The HTTP client on its own, in this process: GETs of every address, dispatched in a loop.
double FetchWithClientAlone(const std::string& base, const std::vector<Resource>& resources, size_t& good) {
    CCurlHttpClient* client = CCurlHttpClient::Instance();
    client->Start();
    CountingOwner owner;
    auto begin = Clock::now();
    for (const Resource& resource : resources) {
        auto* request = new CCurlHttpRequest();
        request->method = CCurlHttpRequest::Get;
        request->url = base + resource.path;
        request->saveToFile = false;
        request->callbackOwner = &owner;
        request->callback = static_cast<CurlHttpCallback>(&CountingOwner::OnCompleted);
        client->Enqueue(request);
    }
    size_t dispatched = 0;
    while (dispatched < resources.size() && Seconds(begin) < 120) {
        size_t before = owner.good;
        client->DispatchCompleted();
        dispatched += owner.good - before;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    double wall = Seconds(begin);
    CCurlHttpClient::Shutdown();
    good = owner.good;
    return wall;
}

void MissesBesideCurl(const ResourceSet& set, int runs) {
    std::vector<Resource> picked;
    for (size_t i = 0; i < set.resources.size() && picked.size() < 500; i += 4)
        picked.push_back(set.resources[i]);
    uint64_t bytes = 0;
    for (const Resource& resource : picked)
        bytes += resource.size;
    std::printf("misses: %zu resources, %.1f MB from nginx on loopback\n", picked.size(),
                static_cast<double>(bytes) / 1e6);
    NginxPeer nginx(set.ContentDir());
    for (int run = 1; run <= runs; ++run) {
        {
            size_t good = 0;
            double wall = FetchWithClientAlone(nginx.BaseUrl(), picked, good);
            std::printf("  run %d client alone: %.3f s wall, %zu/%zu fetched\n", run, wall, good,
                        picked.size());
        }
        {
            std::string cache = FreshFolder("miss-cache");
            ServicePeer service(cache, "", nginx.BaseUrl());
            double cpuBefore = ReadProcess(service.pid()).cpuSeconds;
            auto begin = Clock::now();
            size_t good = FetchThroughService(service.port(), picked);
            double wall = Seconds(begin);
            double cpu = ReadProcess(service.pid()).cpuSeconds - cpuBefore;
            std::printf("  run %d service: %.3f s wall, %zu/%zu answered, service cpu %.2f s\n", run, wall,
                        good, picked.size(), cpu);
        }
        {
            std::string out = FreshFolder("miss-curl");
            std::ofstream config(out + "/urls.cfg");
            for (size_t i = 0; i < picked.size(); ++i)
                config << "url = \"" << nginx.BaseUrl() << picked[i].path << "\"\noutput = \"" << out << "/f"
                       << i << "\"\n";
            config.close();
            double cpuBefore = ChildrenCpuSeconds();
            auto begin = Clock::now();
            RunCommand("curl --parallel --parallel-max 10 -s -K " + out + "/urls.cfg 2>/dev/null");
            double wall = Seconds(begin);
            std::printf("  run %d curl:    %.3f s wall, curl cpu %.2f s\n", run, wall,
                        ChildrenCpuSeconds() - cpuBefore);
        }
    }
}

// A content server that answers after a second: the service's CPU time while it waits shows
// whether anything spins.
void WaitingTransfers() {
    httplib::Server slow;
    slow.new_task_queue = [] { return new httplib::ThreadPool(24); };
    slow.Get(R"(/slow/(.*))", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        res.set_content(std::string(1000, 's'), "application/octet-stream");
    });
    testing_support::HttpServerThread serving(slow);
    std::vector<Resource> resources;
    for (int i = 0; i < 30; ++i)
        resources.push_back({"wait" + std::to_string(i) + ".dat", 1000});
    {
        std::string cache = FreshFolder("wait-cache");
        ServicePeer service(cache, "", serving.Url("/slow/"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        double cpuBefore = ReadProcess(service.pid()).cpuSeconds;
        auto begin = Clock::now();
        size_t good = FetchThroughService(service.port(), resources);
        double wall = Seconds(begin);
        double cpu = ReadProcess(service.pid()).cpuSeconds - cpuBefore;
        std::printf("\nwaiting: %zu/%zu fetches of 1 s each, 10 at a time: %.2f s wall, service cpu %.3f s "
                    "(%.2f%% of "
                    "one core)\n",
                    good, resources.size(), wall, cpu, 100 * cpu / wall);
    }
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    ResourceSet set = BuildResourceSet("/tmp/launcher-bench-resources");
    MissesBesideCurl(set, runs);
    WaitingTransfers();
    return 0;
}

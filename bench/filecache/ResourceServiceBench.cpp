// Cache hits of the local resource service beside Debian's nginx serving the same files: bytes
// per second and latency with 16 connections, latency of a 10 KiB resource on one connection,
// that latency again while one client floods and another pipelines without reading, and the
// service's memory over rounds of 16 clients each loading the whole set.
#include "BenchSupport.h"
#include "LoadGenerators.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

using namespace bench;
using Clock = std::chrono::steady_clock;

namespace {

double MegabytesPerSecond(const LoadResult& result) {
    return static_cast<double>(result.bytes) / result.seconds / 1e6;
}

void Print(const char* what, const LoadResult& result) {
    std::printf("%-34s %8.1f MB/s %9.0f req/s  p50 %.3f ms  p99 %.3f ms  failures %llu\n", what,
                static_cast<double>(result.bytes) / result.seconds / 1e6,
                static_cast<double>(result.requests) / result.seconds, Percentile(result.latenciesMs, 0.5),
                Percentile(result.latenciesMs, 0.99), static_cast<unsigned long long>(result.failures));
}

// wrk's summary lines: latency distribution and transfer rate. Returns the rate in MB/s.
double PrintWrk(const char* what, const std::string& output) {
    double megabytes = 0;
    std::printf("%s (wrk):\n", what);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("Latency") != std::string::npos || line.find("50%") != std::string::npos ||
            line.find("99%") != std::string::npos || line.find("Requests/sec") != std::string::npos ||
            line.find("Transfer/sec") != std::string::npos || line.find("requests in") != std::string::npos ||
            line.find("Non-2xx") != std::string::npos)
            std::printf("    %s\n", line.c_str());
        // wrk counts in binary units; the service's figures are decimal megabytes.
        std::istringstream fields(line);
        std::string name, rate;
        if (fields >> name >> rate && name == "Transfer/sec:" && rate.size() > 2) {
            double value = std::stod(rate);
            char unit = rate[rate.size() - 2];
            double scale = unit == 'G' ? 1 << 30 : unit == 'M' ? 1 << 20 : unit == 'K' ? 1 << 10 : 1;
            megabytes = value * scale / 1e6;
            std::printf("    = %.1f MB/s\n", megabytes);
        }
    }
    return megabytes;
}

std::string WrkPathsScript(const ResourceSet& set) {
    std::string path = set.root + "/paths.lua";
    std::ofstream script(path);
    script << "local paths = {\n";
    for (const Resource& resource : set.resources)
        script << "  \"/" << resource.path << "\",\n";
    script << "}\nlocal i = math.random(#paths)\n"
           << "request = function()\n  i = i % #paths + 1\n  return wrk.format(\"GET\", paths[i])\nend\n";
    return path;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    ResourceSet set = BuildResourceSet("/tmp/launcher-bench-resources");
    std::printf("resource set: %zu files, %.1f MB\n\n", set.resources.size(),
                static_cast<double>(set.TotalBytes()) / 1e6);
    const std::vector<Resource> tenKiB = {{"ui/fixed10k.swf", 10 * 1024}};
    const std::string nowhere = "http://127.0.0.1:1/";
    double serviceRate = 0;
    double tenKiBp50 = 0;
    double nginxRate = 0;
    // CPU time per gigabyte served: steadier than the rates on a busy machine.
    double serviceCpuPerGB = 0;
    double nginxCpuPerGB = 0;
    {
        ServicePeer service(set.CacheDir(), set.DictPath(), nowhere);
        // The peer's load generator is wrk with 2 threads: the same shape, beside one thread per
        // connection.
        const double cpuBefore = ReadProcess(service.pid()).cpuSeconds;
        LoadResult hits = RunEventClients(service.port(), 16, 2, set.resources, seconds);
        Print("service, 16 connections, hits", hits);
        serviceRate = MegabytesPerSecond(hits);
        serviceCpuPerGB =
            (ReadProcess(service.pid()).cpuSeconds - cpuBefore) / (static_cast<double>(hits.bytes) / 1e9);
        Clients sixteen = ConnectClients(service.port(), 16);
        Print("  (16 client threads)", RunGameClients(sixteen, set.resources, seconds, SIZE_MAX));
        Clients one = ConnectClients(service.port(), 1);
        LoadResult small = RunGameClients(one, tenKiB, seconds / 2, SIZE_MAX);
        Print("service, 1 connection, 10 KiB hit", small);
        tenKiBp50 = Percentile(small.latenciesMs, 0.5);
    }
    {
        NginxPeer nginx(set.ContentDir());
        std::string script = WrkPathsScript(set);
        std::string url = nginx.BaseUrl();
        url.pop_back();
        char duration[32];
        std::snprintf(duration, sizeof duration, "%ds", static_cast<int>(seconds));
        const double cpuBefore = ReadProcess(nginx.pid()).cpuSeconds;
        nginxRate = PrintWrk("nginx, 16 connections", RunCommand("wrk -t2 -c16 -d" + std::string(duration) +
                                                                 " --latency -s " + script + " " + url));
        nginxCpuPerGB = (ReadProcess(nginx.pid()).cpuSeconds - cpuBefore) / (nginxRate * seconds / 1e3);
        std::snprintf(duration, sizeof duration, "%ds", static_cast<int>(seconds / 2));
        PrintWrk("nginx, 1 connection, 10 KiB", RunCommand("wrk -t1 -c1 -d" + std::string(duration) +
                                                           " --latency " + url + "/ui/fixed10k.swf"));
    }
    {
        std::printf("\nfairness, 1 connection, 10 KiB hits, quiet and beside two abusive clients:\n");
        ServicePeer service(set.CacheDir(), set.DictPath(), nowhere);
        const Resource& largest =
            *std::max_element(set.resources.begin(), set.resources.end(),
                              [](const Resource& a, const Resource& b) { return a.size < b.size; });
        Clients one = ConnectClients(service.port(), 1);
        Print("  quiet", RunGameClients(one, tenKiB, seconds / 2, SIZE_MAX));
        Abusers abusers(service.port(), largest.path);
        LoadResult abused = RunGameClients(one, tenKiB, seconds / 2, SIZE_MAX);
        Print("  beside a flood and a pipeline", abused);
        abusers.Stop();
        ProcessReading reading = ReadProcess(service.pid());
        std::printf("    flooded %.1f MB, pipelined %llu requests for %zu KiB never read; rss %ld KiB, "
                    "peak rss %ld KiB\n",
                    static_cast<double>(abusers.FloodedBytes()) / 1e6,
                    static_cast<unsigned long long>(abusers.PipelinedRequests()), largest.size / 1024,
                    reading.rssKiB, reading.peakRssKiB);
        std::printf("\ntargets: hits %.1f / nginx %.1f MB/s = %.2fx (>= 1); 10 KiB hit p50 %.3f ms (< 0.2); "
                    "fairness p99 %.3f ms (< 50)\n",
                    serviceRate, nginxRate, nginxRate > 0 ? serviceRate / nginxRate : 0.0, tenKiBp50,
                    Percentile(abused.latenciesMs, 0.99));
        std::printf("cpu per GB of hits: service %.3f s, nginx %.3f s\n", serviceCpuPerGB, nginxCpuPerGB);
    }
    {
        std::printf("\nservice memory, 16 clients loading the whole set between them per round:\n");
        ServicePeer service(set.CacheDir(), set.DictPath(), nowhere);
        ProcessReading idle = ReadProcess(service.pid());
        std::printf("    before: rss %ld KiB\n", idle.rssKiB);
        Clients clients = ConnectClients(service.port(), 16);
        for (int round = 1; round <= 4; ++round) {
            LoadResult result =
                RunGameClients(clients, set.resources, 1e9, set.resources.size() / clients.size() + 1);
            ProcessReading reading = ReadProcess(service.pid());
            std::printf("    round %d: %.1f s, %llu failures, rss %ld KiB, peak rss %ld KiB\n", round,
                        result.seconds, static_cast<unsigned long long>(result.failures), reading.rssKiB,
                        reading.peakRssKiB);
        }
    }
    return 0;
}

// Cache hits of the local resource service beside Debian's nginx serving the same files: bytes
// per second and CPU time per gigabyte with 16 connections, the two taking turns a second at a
// time (argv[1] rounds), latency of a 10 KiB resource on one connection,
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
#include <sys/resource.h>
#include <thread>

using namespace bench;
using Clock = std::chrono::steady_clock;

namespace {

void Print(const char* what, const LoadResult& result) {
    std::printf("%-34s %8.1f MB/s %9.0f req/s  p50 %.3f ms  p99 %.3f ms  failures %llu\n", what,
                static_cast<double>(result.bytes) / result.seconds / 1e6,
                static_cast<double>(result.requests) / result.seconds, Percentile(result.latenciesMs, 0.5),
                Percentile(result.latenciesMs, 0.99), static_cast<unsigned long long>(result.failures));
}

// What wrk reported: bytes and seconds from "N requests in Xs, YMB read" (binary units, headers
// included, a few hundred bytes a reply), and its latency percentiles as printed.
struct WrkSummary {
    double bytes = 0;
    double seconds = 0;
    std::string p50 = "?";
    std::string p99 = "?";
};

WrkSummary ParseWrk(const std::string& output) {
    WrkSummary summary;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string first, second, third, fourth, fifth;
        fields >> first >> second >> third >> fourth >> fifth;
        if (first == "50%")
            summary.p50 = second;
        if (first == "99%")
            summary.p99 = second;
        if (second == "requests" && third == "in") {
            summary.seconds = std::stod(fourth);
            const char unit = fifth.size() > 2 ? fifth[fifth.size() - 2] : 'B';
            const double scale = unit == 'G' ? 1 << 30 : unit == 'M' ? 1 << 20 : unit == 'K' ? 1 << 10 : 1;
            summary.bytes = std::stod(fifth) * scale;
        }
    }
    return summary;
}

// The hits one peer served over its rounds, and the CPU time it and its load generator used.
struct HitRun {
    double bytes = 0;
    double seconds = 0;
    double cpu = 0;
    double clientCpu = 0;
    void Add(const LoadResult& result) {
        bytes += static_cast<double>(result.bytes);
        seconds += result.seconds;
    }
    double Rate() const { return seconds > 0 ? bytes / seconds / 1e6 : 0; }
    double PerGB(double cpuSeconds) const { return bytes > 0 ? cpuSeconds / (bytes / 1e9) : 0; }
};

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double CpuSecondsOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// This process (the service's load generator) and its ended children (wrk).
double OwnCpuSeconds() {
    return CpuSecondsOf(RUSAGE_SELF);
}
double ChildrenCpuSeconds() {
    return CpuSecondsOf(RUSAGE_CHILDREN);
}

// One second of hits on a peer from 16 connections of 2 event loops; its bytes and the CPU time of
// the server and of this process's load generator are added to run.
LoadResult HitRound(const ResourceSet& set, int port, Peer peer, pid_t server, HitRun& run) {
    const double clientBefore = OwnCpuSeconds();
    const double serverBefore = ReadProcess(server).cpuSeconds;
    LoadResult result = RunEventClients(port, peer, 16, 2, set.resources, 1.0);
    run.clientCpu += OwnCpuSeconds() - clientBefore;
    run.cpu += ReadProcess(server).cpuSeconds - serverBefore;
    run.Add(result);
    return result;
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
    double tenKiBp50 = 0;
    HitRun serviceHits;
    HitRun nginxHits;
    {
        // Both peers run at once and take turns a second at a time, so that a load that comes and
        // goes on the machine falls on both alike. Both are driven by the same load generator (2
        // threads, 16 connections, event loops: wrk's shape), the service in its protocol and nginx
        // over HTTP; wrk against nginx in the same rounds shows the generator is no slower than
        // wrk. The CPU time of each generator tells whether the clients are the limit.
        ServicePeer servicePeer(set.CacheDir(), set.DictPath(), nowhere);
        NginxPeer nginxPeer(set.ContentDir());
        const std::string script = WrkPathsScript(set);
        std::string url = nginxPeer.BaseUrl();
        url.pop_back();
        const int rounds = std::max(1, static_cast<int>(seconds));
        // The first hit of a CRC-checked file in a process reads it whole for its check; later hits
        // of the unchanged file are sent from it. One pass over the whole set comes first, as the
        // launcher's prefetch scan does before the game asks; it is timed on its own.
        {
            Clients warm = ConnectClients(servicePeer.port(), 16);
            LoadResult pass =
                RunGameClients(warm, set.resources, 1e9, set.resources.size() / warm.size() + 1);
            std::printf("  first pass over the set (every file checked once): %.1f MB/s, %llu failures\n",
                        static_cast<double>(pass.bytes) / pass.seconds / 1e6,
                        static_cast<unsigned long long>(pass.failures));
        }
        LoadResult hits;
        LoadResult nginxLoad;
        HitRun wrkHits;
        double nginxCpu = 0;
        for (int round = 0; round < rounds; ++round) {
            const LoadResult mine =
                HitRound(set, servicePeer.port(), Peer::Service, servicePeer.pid(), serviceHits);
            hits.Add(mine);
            hits.seconds += mine.seconds;
            const LoadResult theirs = HitRound(set, nginxPeer.port(), Peer::Http, nginxPeer.pid(), nginxHits);
            nginxLoad.Add(theirs);
            nginxLoad.seconds += theirs.seconds;

            const double before = ChildrenCpuSeconds();
            const double nginxBefore = ReadProcess(nginxPeer.pid()).cpuSeconds;
            const WrkSummary wrk =
                ParseWrk(RunCommand("wrk -t2 -c16 -d1s --latency -s " + script + " " + url));
            wrkHits.clientCpu += ChildrenCpuSeconds() - before;
            nginxCpu += ReadProcess(nginxPeer.pid()).cpuSeconds - nginxBefore;
            wrkHits.bytes += wrk.bytes;
            wrkHits.seconds += wrk.seconds;
            std::printf("  round %d: service %7.1f MB/s, nginx %7.1f MB/s, nginx by wrk %7.1f MB/s (p50 %s, "
                        "p99 %s)\n",
                        round + 1, static_cast<double>(mine.bytes) / mine.seconds / 1e6,
                        static_cast<double>(theirs.bytes) / theirs.seconds / 1e6,
                        wrk.bytes / wrk.seconds / 1e6, wrk.p50.c_str(), wrk.p99.c_str());
        }
        wrkHits.cpu = nginxCpu;
        Print("service, 16 connections, hits", hits);
        Print("nginx, 16 connections, same client", nginxLoad);
        std::printf("nginx, 16 connections, wrk           %8.1f MB/s\n", wrkHits.Rate());
        std::printf("cpu per GB: service %.3f s (its client %.3f s); nginx %.3f s (same client %.3f s); "
                    "nginx under wrk %.3f s (wrk %.3f s)\n\n",
                    serviceHits.PerGB(serviceHits.cpu), serviceHits.PerGB(serviceHits.clientCpu),
                    nginxHits.PerGB(nginxHits.cpu), nginxHits.PerGB(nginxHits.clientCpu),
                    wrkHits.PerGB(wrkHits.cpu), wrkHits.PerGB(wrkHits.clientCpu));

        Clients sixteen = ConnectClients(servicePeer.port(), 16);
        Print("service, 16 client threads", RunGameClients(sixteen, set.resources, seconds, SIZE_MAX));
        Clients one = ConnectClients(servicePeer.port(), 1);
        LoadResult small = RunGameClients(one, tenKiB, seconds / 2, SIZE_MAX);
        Print("service, 1 connection, 10 KiB hit", small);
        tenKiBp50 = Percentile(small.latenciesMs, 0.5);
        char duration[32];
        std::snprintf(duration, sizeof duration, "%ds", std::max(1, static_cast<int>(seconds / 2)));
        const WrkSummary tenKiBNginx = ParseWrk(
            RunCommand("wrk -t1 -c1 -d" + std::string(duration) + " --latency " + url + "/ui/fixed10k.swf"));
        std::printf("nginx, 1 connection, 10 KiB (wrk)  %8.1f MB/s  p50 %s  p99 %s\n",
                    tenKiBNginx.bytes / tenKiBNginx.seconds / 1e6, tenKiBNginx.p50.c_str(),
                    tenKiBNginx.p99.c_str());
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
                    serviceHits.Rate(), nginxHits.Rate(),
                    nginxHits.Rate() > 0 ? serviceHits.Rate() / nginxHits.Rate() : 0.0, tenKiBp50,
                    Percentile(abused.latenciesMs, 0.99));
        std::printf("cpu per GB of hits: service %.3f s, nginx %.3f s\n", serviceHits.PerGB(serviceHits.cpu),
                    nginxHits.PerGB(nginxHits.cpu));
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

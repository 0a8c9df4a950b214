#pragma once
// What the resource service benchmarks share: a game-like resource set on disk, the peers they run
// beside (Debian's nginx, wrk, curl), the service itself as a child process, and readings of a
// process's CPU time and memory.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/FreePort.h"

namespace bench {

struct Resource {
    std::string path; // relative, "/" separated
    size_t size;
};

// 2,000 files from 1 KiB to 4 MiB, mostly small, a few large, spread over folders like a game's
// assets: content/ holds them as the content server has them, cache/ masked as the service
// stores them, hashdict.txt their check values. Built once under root and reused.
struct ResourceSet {
    std::string root;
    std::vector<Resource> resources;
    std::string ContentDir() const { return root + "/content"; }
    std::string CacheDir() const { return root + "/cache"; }
    std::string DictPath() const { return root + "/hashdict.txt"; }
    uint64_t TotalBytes() const;
};
ResourceSet BuildResourceSet(const std::string& root);

// A child process with its standard output readable (first line) and its end awaited.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& stderrPath);
    ~ChildProcess();
    std::string ReadLine();
    // SIGTERM, then waits; returns the exit status (-1 when it died of a signal).
    int Stop();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// nginx serving a folder on 127.0.0.1 with one worker, in a temporary prefix, not as a daemon;
// `directives` go into its server block (such as "limit_rate 1m;"), `listenOptions` onto its
// listen line (such as "sndbuf=16k").
class NginxPeer {
public:
    explicit NginxPeer(const std::string& root, const std::string& directives = "",
                       const std::string& listenOptions = "");
    ~NginxPeer();
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int port() const { return port_; }
    pid_t pid() const;

private:
    std::string prefix_;
    int port_ = 0;
    ChildProcess* process_ = nullptr;
};

// The resource service as launcher-tool serve-resources; port() is where it listens.
class ServicePeer {
public:
    ServicePeer(const std::string& cacheDir, const std::string& dictPath, const std::string& remote);
    ~ServicePeer();
    int port() const { return port_; }
    pid_t pid() const { return process_->pid(); }

private:
    ChildProcess* process_;
    int port_ = 0;
};

struct ProcessReading {
    double cpuSeconds; // user + system
    long rssKiB;
    long peakRssKiB;
    long minorFaults; // pages the process touched for the first time, among others
};
ProcessReading ReadProcess(pid_t pid);

// Runs a shell command and returns its standard output.
std::string RunCommand(const std::string& command);

using testing_support::FreePort;
double Percentile(std::vector<double> values, double fraction);
// launcher-tool beside the benchmark, or the one LAUNCHER_BENCH_TOOL names (to measure another
// build of the service in the same run of the machine).
std::string ToolPath();

} // namespace bench

#pragma once
// The demo backend: plays the game server, the content server and the update server on
// loopback, for the demo, the tests and publishers trying their package.

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace tool {

class DemoBackend {
public:
    struct Options {
        std::string contentDir; // served under /cdn/
        std::string updateDir;  // served under /update/ (optional)
        std::string loginDir;   // served under /login/ (optional)
    };

    explicit DemoBackend(Options options);

    // Binds 127.0.0.1 at `port` (0: any free port). Returns the bound port, or -1.
    int Bind(int port);
    // Serves until Stop. Returns false when the server could not run.
    bool Run();
    // Ends Run from another thread; call it only once Run was called.
    void Stop();

    // Fails the next `count` requests whose path starts with `pathPrefix`, with status 500
    // or by dropping the connection before the body.
    enum class FailMode { Status500, Drop };
    void FailNext(const std::string& pathPrefix, int count, FailMode mode);

private:
    void InstallRoutes();
    bool TakeFailure(const std::string& path, FailMode& mode);
    std::string GameStartReply(const httplib::Request& request) const;

    Options options_;
    httplib::Server server_;
    int port_ = -1;
    std::atomic<bool> loopEnded_{false};

    struct FailRule {
        int remaining = 0;
        FailMode mode = FailMode::Status500;
    };
    std::mutex failMutex_;
    std::map<std::string, FailRule> failRules_;
};

} // namespace tool

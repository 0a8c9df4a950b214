#pragma once
// Serves an httplib server on a free loopback port on a thread of its own, from construction to
// destruction.

#include "support/PollUntil.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace testing_support {

class HttpServerThread {
public:
    // Register the server's handlers first. Returns once the server is accepting connections:
    // httplib ignores a stop that comes before its loop runs, and the destructor would then wait
    // for ever.
    explicit HttpServerThread(httplib::Server& server) : server_(server) {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] {
            server_.listen_after_bind();
            ended_ = true;
        });
        if (!PollUntil([this] { return server_.is_running() || ended_; }, std::chrono::seconds(30),
                       std::chrono::milliseconds(1))) {
            // The server never started: stopping it could not end the thread either.
            std::fputs("test HTTP server did not start within 30 s\n", stderr);
            std::abort();
        }
    }
    ~HttpServerThread() {
        server_.stop();
        thread_.join();
    }
    HttpServerThread(const HttpServerThread&) = delete;
    HttpServerThread& operator=(const HttpServerThread&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server& server_;
    int port_ = -1;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

} // namespace testing_support

#include "DemoBackend.h"

#include <chrono>
#include <thread>

namespace tool {

namespace {

std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The raw query of a request target, in the order the client wrote it.
std::string QueryOf(const std::string& target) {
    auto mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

// The query without the launcher's own protocol marker: what is left is the game's parameters.
std::string GameParametersOf(const std::string& query) {
    std::string out;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        std::string pair = query.substr(start, end - start);
        if (!pair.empty() && pair.rfind("clientversionz=", 0) != 0) {
            if (!out.empty())
                out += '&';
            out += pair;
        }
        start = end + 1;
    }
    return out;
}

} // namespace

DemoBackend::DemoBackend(Options options) : options_(std::move(options)) {
    InstallRoutes();
}

int DemoBackend::Bind(int port) {
    if (port == 0)
        port_ = server_.bind_to_any_port("127.0.0.1");
    else
        port_ = server_.bind_to_port("127.0.0.1", port) ? port : -1;
    return port_;
}

bool DemoBackend::Run() {
    bool served = port_ > 0 && server_.listen_after_bind();
    loopEnded_ = true;
    return served;
}

void DemoBackend::Stop() {
    // httplib ignores a stop that comes before its loop runs (a signal right after start-up).
    while (!server_.is_running() && !loopEnded_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_.stop();
}

void DemoBackend::FailNext(const std::string& pathPrefix, int count, FailMode mode) {
    std::lock_guard lock(failMutex_);
    failRules_[pathPrefix] = FailRule{count, mode};
}

bool DemoBackend::TakeFailure(const std::string& path, FailMode& mode) {
    std::lock_guard lock(failMutex_);
    for (auto& [prefix, rule] : failRules_) {
        if (rule.remaining > 0 && path.rfind(prefix, 0) == 0) {
            --rule.remaining;
            mode = rule.mode;
            return true;
        }
    }
    return false;
}

std::string DemoBackend::GameStartReply(const httplib::Request& request) const {
    std::string base = "http://127.0.0.1:" + std::to_string(port_) + "/";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><flashVars>" +
           XmlEscape(GameParametersOf(QueryOf(request.target))) + "</flashVars><cdnUrl>" + base +
           "cdn/</cdnUrl><asynUrl>" + base + "game/notice</asynUrl></root>\n";
}

void DemoBackend::InstallRoutes() {
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        FailMode mode;
        if (request.path.rfind("/control/", 0) == 0 || !TakeFailure(request.path, mode))
            return httplib::Server::HandlerResponse::Unhandled;
        if (mode == FailMode::Status500) {
            response.status = 500;
            response.set_content("demo failure", "text/plain");
        } else {
            // A provider that gives up before the first byte: the client sees the connection
            // close in the middle of the response.
            response.set_content_provider(1024, "application/octet-stream",
                                          [](size_t, size_t, httplib::DataSink&) { return false; });
        }
        return httplib::Server::HandlerResponse::Handled;
    });

    server_.Get("/game/start", [this](const httplib::Request& request, httplib::Response& response) {
        response.set_content(GameStartReply(request), "text/xml; charset=utf-8");
    });
    server_.Get("/game/notice", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/plain");
    });
    server_.Post("/control/fail", [this](const httplib::Request& request, httplib::Response& response) {
        std::string path = request.get_param_value("path");
        int count = std::atoi(request.get_param_value("count").c_str());
        std::string mode = request.get_param_value("mode");
        if (path.empty() || path[0] != '/' || count < 0 || (mode != "500" && mode != "drop")) {
            response.status = 400;
            response.set_content("usage: POST /control/fail?path=/PREFIX&count=N&mode=500|drop\n",
                                 "text/plain");
            return;
        }
        FailNext(path, count, mode == "drop" ? FailMode::Drop : FailMode::Status500);
        response.set_content("ok", "text/plain");
    });

    server_.set_mount_point("/cdn", options_.contentDir);
    if (!options_.updateDir.empty())
        server_.set_mount_point("/update", options_.updateDir);
    if (!options_.loginDir.empty())
        server_.set_mount_point("/login", options_.loginDir);
}

} // namespace tool

#include "preview/PreviewOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <ostream>
#include <regex>

namespace preview {

namespace {

constexpr size_t kAesKeyLength = 16; // the game loader's key is always AES-128
constexpr int kMaxSide = 8192;
constexpr unsigned kMaxSeconds = 7 * 24 * 3600;

bool ParsePort(const std::string& text, uint16_t& port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return false;
    port = uint16_t(value);
    return true;
}

// "host:port" or "[v6 address]:port".
bool ParseEndpoint(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || !ParsePort(text.substr(colon + 1), port))
        return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string::npos)
        return false;
    return !host.empty() && host.find_first_of(" \t\r\n/[]") == std::string::npos;
}

} // namespace

bool ParseSocketRoute(const std::string& text, SocketRoute& route) {
    const size_t equals = text.find('=');
    return equals != std::string::npos && ParseEndpoint(text.substr(0, equals), route.host, route.port) &&
           ParseEndpoint(text.substr(equals + 1), route.targetHost, route.targetPort);
}

int ParsePreviewOptions(int argc, const char* const* argv, PreviewOptions& options, std::ostream& out,
                        std::ostream& err) {
    CLI::App app("Plays a Flash movie in the launcher's player and prints its traces, external calls "
                 "and fscommands, one line each.",
                 "launcher-preview");
    std::vector<std::string> sockets;
    std::vector<std::string> answers;
    std::string size;
    unsigned seconds = 0;
    app.add_option("MOVIE", options.movie, "SWF file, or game loader with --key")->required();
    app.add_option("--key", options.key, "AES key of the game loader (16 characters)")
        ->check([](const std::string& key) {
            return key.size() == kAesKeyLength ? std::string() : std::string("the key has 16 characters");
        });
    app.add_option("--flashvars", options.flashVars, "the movie's parameters, name=value&name=value");
    app.add_option("--socket", sockets,
                   "HOST:PORT=TOHOST:TOPORT: the movie's sockets to HOST:PORT reach TOHOST:TOPORT on this "
                   "machine")
        ->check([](const std::string& text) {
            SocketRoute route;
            return ParseSocketRoute(text, route) ? std::string()
                                                 : std::string("expected HOST:PORT=TOHOST:TOPORT");
        })
        ->allow_extra_args(false);
    app.add_option("--answer", answers, "NAME=TEXT: the movie's external calls of NAME return TEXT")
        ->check([](const std::string& text) {
            const size_t equals = text.find('=');
            return equals != std::string::npos && equals > 0 ? std::string()
                                                             : std::string("expected NAME=TEXT");
        })
        ->allow_extra_args(false);
    app.add_option("--storage", options.storage,
                   "folder that keeps the movie's saved data (SharedObject) across runs (default: a "
                   "temporary folder removed at the end)");
    app.add_option("--seconds", seconds, "end after N seconds (default: when the window is closed)")
        ->check(CLI::Range(1u, kMaxSeconds));
    app.add_option("--size", size, "window size WxH (default 800x600)")->check([](const std::string& text) {
        static const std::regex pattern("[1-9][0-9]{0,3}x[1-9][0-9]{0,3}");
        return std::regex_match(text, pattern) ? std::string() : std::string("expected WxH");
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, out, err);
        return status == 0 ? 0 : kUsageError;
    }
    if (seconds > 0)
        options.seconds = seconds;
    for (const std::string& text : sockets) {
        SocketRoute route;
        ParseSocketRoute(text, route);
        options.sockets.push_back(route);
    }
    for (const std::string& text : answers) {
        const size_t equals = text.find('=');
        options.answers.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    if (!size.empty()) {
        const size_t x = size.find('x');
        options.width = std::stoi(size.substr(0, x));
        options.height = std::stoi(size.substr(x + 1));
        if (options.width > kMaxSide || options.height > kMaxSide) {
            err << "--size: at most " << kMaxSide << "x" << kMaxSide << "\n";
            return kUsageError;
        }
    }
    return -1;
}

} // namespace preview

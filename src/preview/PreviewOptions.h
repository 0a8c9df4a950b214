#pragma once
// The command line of launcher-preview:
//   launcher-preview MOVIE [--key AESKEY] [--flashvars TEXT] [--socket HOST:PORT=TOHOST:TOPORT]...
//                    [--answer NAME=TEXT]... [--storage DIR] [--seconds N] [--size WxH]

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace preview {

// The movie's connections to host:port go to targetHost:targetPort on this machine.
struct SocketRoute {
    std::string host;
    uint16_t port = 0;
    std::string targetHost;
    uint16_t targetPort = 0;
};

struct PreviewOptions {
    std::string movie;
    std::string key; // set: the movie is a game loader encrypted with this 16-character key
    std::string flashVars;
    std::vector<SocketRoute> sockets;
    std::vector<std::pair<std::string, std::string>> answers; // external call name, returned text
    std::string storage;             // the movie's saved data; empty: a temporary folder removed at the end
    std::optional<unsigned> seconds; // none: until the window closes
    int width = 800;
    int height = 600;
};

// Exit status of a command line that cannot run (as the other tools answer usage errors).
constexpr int kUsageError = 2;

// Reads the command line into options. Returns -1 when the preview should run, otherwise the
// exit status after the help text (0, on out) or a usage error (kUsageError, on err).
int ParsePreviewOptions(int argc, const char* const* argv, PreviewOptions& options, std::ostream& out,
                        std::ostream& err);

// "HOST:PORT=TOHOST:TOPORT"; hosts may be bracketed IPv6 addresses. False when malformed.
bool ParseSocketRoute(const std::string& text, SocketRoute& route);

} // namespace preview

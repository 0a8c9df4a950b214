// launcher-tool serve-demo: the demo backend on loopback until SIGINT or SIGTERM.
#include "DemoBackend.h"
#include "ServeUntilSignal.h"
#include "ToolCommand.h"

#include <cstdio>
#include <filesystem>

namespace tool {
namespace {

const char kUsage[] =
    "usage: launcher-tool serve-demo --content DIR [--update DIR] [--login DIR] [--port N]\n"
    "\n"
    "Plays the game server, the content server and the update server on 127.0.0.1.\n"
    "Prints \"port N\" on its first line, then serves until SIGINT or SIGTERM.\n"
    "  GET  /game/start?...   XML reply: root/flashVars (the query less clientversionz),\n"
    "                         root/cdnUrl (http://127.0.0.1:N/cdn/), root/asynUrl\n"
    "  GET  /cdn/...          files of the content tree DIR\n"
    "  GET  /update/...       files of the update folder\n"
    "  GET  /login/...        files of the login page folder\n"
    "  POST /control/fail?path=/PREFIX&count=N&mode=500|drop\n"
    "                         fails the next N requests whose path starts with PREFIX\n"
    "  --port N               port to bind (default 0: any free port)\n";

int Run(const std::vector<std::string>& args) {
    DemoBackend::Options options;
    int port = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool hasValue = i + 1 < args.size();
        if (arg == "--content" && hasValue)
            options.contentDir = args[++i];
        else if (arg == "--update" && hasValue)
            options.updateDir = args[++i];
        else if (arg == "--login" && hasValue)
            options.loginDir = args[++i];
        else if (arg == "--port" && hasValue)
            port = std::atoi(args[++i].c_str());
        else {
            std::fprintf(stderr, "serve-demo: unexpected argument \"%s\"\n%s", arg.c_str(), kUsage);
            return kExitUsage;
        }
    }
    if (options.contentDir.empty()) {
        std::fprintf(stderr, "serve-demo: --content DIR is required\n%s", kUsage);
        return kExitUsage;
    }
    for (const std::string* dir : {&options.contentDir, &options.updateDir, &options.loginDir}) {
        if (!dir->empty() && !std::filesystem::is_directory(*dir)) {
            std::fprintf(stderr, "serve-demo: \"%s\" is not a folder\n", dir->c_str());
            return kExitFailed;
        }
    }
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "serve-demo: bad port %d\n", port);
        return kExitUsage;
    }

    DemoBackend backend(options);
    int bound = backend.Bind(port);
    if (bound <= 0) {
        std::fprintf(stderr, "serve-demo: cannot bind 127.0.0.1:%d\n", port);
        return kExitFailed;
    }
    std::printf("port %d\n", bound);
    std::fflush(stdout);
    bool served = ServeUntilSignal([&] { return backend.Run(); }, [&] { backend.Stop(); });
    return served ? kExitOk : kExitFailed;
}

} // namespace

LAUNCHER_TOOL_COMMAND(serveDemo, "serve-demo", "run the demo game, content and update server on loopback",
                      kUsage, Run);

} // namespace tool

// launcher-tool serve-demo: the demo backend on loopback until SIGINT or SIGTERM.
#include "DemoBackend.h"
#include "ServeUntilSignal.h"
#include "ToolCommand.h"

#include <cstdio>
#include <filesystem>

namespace tool {
namespace {

struct ServeDemoOptions {
    DemoBackend::Options backend;
    int port = 0;
};

int Run(const ServeDemoOptions& serve) {
    const DemoBackend::Options& options = serve.backend;
    const int port = serve.port;
    for (const std::string* dir : {&options.contentDir, &options.updateDir, &options.loginDir}) {
        if (!dir->empty() && !std::filesystem::is_directory(*dir)) {
            std::fprintf(stderr, "serve-demo: \"%s\" is not a folder\n", dir->c_str());
            return kExitFailed;
        }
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

std::function<int()> Define(CLI::App& command) {
    auto options = std::make_shared<ServeDemoOptions>();
    command.footer("Plays the game server, the content server and the update server on 127.0.0.1.\n"
                   "Prints \"port N\" on its first line, then serves until SIGINT or SIGTERM.\n"
                   "  GET  /game/start?...   XML reply: root/flashVars (the query less clientversionz),\n"
                   "                         root/cdnUrl (http://127.0.0.1:N/cdn/), root/asynUrl\n"
                   "  GET  /cdn/...          files of the content tree DIR\n"
                   "  GET  /update/...       files of the update folder\n"
                   "  GET  /login/...        files of the login page folder\n"
                   "  POST /control/fail?path=/PREFIX&count=N&mode=500|drop\n"
                   "                         fails the next N requests whose path starts with PREFIX");
    command.add_option("--content", options->backend.contentDir, "the content tree, served under /cdn/")
        ->required()
        ->type_name("DIR");
    command.add_option("--update", options->backend.updateDir, "the update folder, served under /update/")
        ->type_name("DIR");
    command.add_option("--login", options->backend.loginDir, "the login page folder, served under /login/")
        ->type_name("DIR");
    command.add_option("--port", options->port, "port to bind (0: any free port)")
        ->check(PortRange(true))
        ->type_name("N");
    return [options] { return Run(*options); };
}

} // namespace

LAUNCHER_TOOL_COMMAND(serveDemo, "serve-demo", "run the demo game, content and update server on loopback",
                      Define);

} // namespace tool

// launcher-tool serve-resources: the local resource service on its own, for publishers testing a
// content tree and for benchmarks.
#include "ServeUntilSignal.h"
#include "ToolCommand.h"

#include "package/LauncherSettings.h"
#include "service/CCurlHttpClient.h"
#include "service/CFileService.h"
#include "service/LogFileSink.h"

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace tool {
namespace {

const char kUsage[] =
    "usage: launcher-tool serve-resources --cache DIR --remote URL [--dict FILE] [--port N]\n"
    "                                     [--suffix LIST]\n"
    "\n"
    "Runs the local resource service on \"localhost\": game clients connect to it, resources are\n"
    "answered from the cache when their check values match the dictionary, else fetched from\n"
    "the content server and stored. Prints \"port N\" on its first line, logs to standard error\n"
    "and serves until SIGINT or SIGTERM.\n"
    "  --cache DIR    local resource directory (created when missing)\n"
    "  --remote URL   content server base address (http:// or https://)\n"
    "  --dict FILE    resource dictionary file (without one every cached file is stale)\n"
    "  --port N       first port to try (default 9898; the 199 after it are tried too)\n"
    "  --suffix LIST  file types checked by CRC-32 (default cbp,swf,zip,txt,dat)\n";

struct Options {
    std::string cache;
    std::string remote;
    std::string dict;
    std::string suffix = package::kDefaultSuffixList;
    int port = 9898;
};

int Parse(const std::vector<std::string>& args, Options& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool hasValue = i + 1 < args.size();
        if (arg == "--cache" && hasValue)
            options.cache = args[++i];
        else if (arg == "--remote" && hasValue)
            options.remote = args[++i];
        else if (arg == "--dict" && hasValue)
            options.dict = args[++i];
        else if (arg == "--suffix" && hasValue)
            options.suffix = args[++i];
        else if (arg == "--port" && hasValue)
            options.port = std::atoi(args[++i].c_str());
        else {
            std::fprintf(stderr, "serve-resources: unexpected argument \"%s\"\n%s", arg.c_str(), kUsage);
            return kExitUsage;
        }
    }
    if (options.cache.empty() || options.remote.empty()) {
        std::fprintf(stderr, "serve-resources: --cache and --remote are required\n%s", kUsage);
        return kExitUsage;
    }
    if (options.port <= 0 || options.port > 65535) {
        std::fprintf(stderr, "serve-resources: bad port %d\n", options.port);
        return kExitUsage;
    }
    return kExitOk;
}

// Starts the service; prints what failed and returns false.
bool StartResourceService(const Options& options, int& bound) {
    std::error_code error;
    std::filesystem::path cache = std::filesystem::absolute(options.cache, error);
    std::filesystem::create_directories(cache, error);
    if (!std::filesystem::is_directory(cache)) {
        std::fprintf(stderr, "serve-resources: \"%s\" is not a folder\n", options.cache.c_str());
        return false;
    }
    CCurlHttpClient* client = CCurlHttpClient::Instance();
    if (client == nullptr || !client->Start()) {
        std::fprintf(stderr, "serve-resources: the HTTP client cannot start\n");
        return false;
    }
    CFileService::SetSuffixList(options.suffix);
    bound = CFileService::StartService(options.port);
    if (bound < 0) {
        std::fprintf(stderr, "serve-resources: no free port from %d on\n", options.port);
        return false;
    }
    if (!options.dict.empty() && !CFileService::LoadHashDict(options.dict)) {
        std::fprintf(stderr, "serve-resources: cannot load the dictionary \"%s\"\n", options.dict.c_str());
        return false;
    }
    if (!CFileService::SetDefaultRemoteBase(options.remote)) {
        std::fprintf(stderr, "serve-resources: the remote base must be an http:// or https:// address\n");
        return false;
    }
    std::string folder = cache.lexically_normal().string();
    CFileService::SetDefaultLocalDir(folder.back() == '/' ? folder : folder + "/");
    return CFileService::StartServiceProcessing();
}

int Run(const std::vector<std::string>& args) {
    Options options;
    if (int parsed = Parse(args, options); parsed != kExitOk)
        return parsed;
    // The service's threads must inherit blocked signals, so that only the waiter gets them.
    BlockServeSignals();
    InstallLogSink(stderr);

    int bound = 0;
    bool started = StartResourceService(options, bound);
    if (started) {
        std::printf("port %d\n", bound);
        std::fflush(stdout);
        std::mutex mutex;
        std::condition_variable stopped;
        bool stop = false;
        ServeUntilSignal(
            [&] {
                std::unique_lock<std::mutex> lock(mutex);
                stopped.wait(lock, [&] { return stop; });
                return true;
            },
            [&] {
                std::lock_guard<std::mutex> guard(mutex);
                stop = true;
                stopped.notify_all();
            });
    }
    CFileService::ShutdownService();
    CCurlHttpClient::Shutdown();
    InstallLogSink(nullptr);
    return started ? kExitOk : kExitFailed;
}

} // namespace

LAUNCHER_TOOL_COMMAND(serveResources, "serve-resources", "run the local resource service on its own", kUsage,
                      Run);

} // namespace tool

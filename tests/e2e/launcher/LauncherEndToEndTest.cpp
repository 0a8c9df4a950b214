// The packaged demo launcher, started as a player would start it: its launcher window shows the
// demo login page, the page logs in by itself, and the game-start address reaches the game server
// through the loading window.

#include "support/ChildProcess.h"
#include "support/DemoConfig.h"
#include "support/HttpServerThread.h"
#include "support/LauncherTool.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"
#include "support/TextFile.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

namespace fs = std::filesystem;
using testing_support::ReadText;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The game server and the login page's host in one: records the game-start requests.
class GameServer {
public:
    explicit GameServer(const fs::path& loginDir) {
        server_.set_mount_point("/login", loginDir.string());
        server_.Get("/game/start", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                starts_.push_back(request.target);
            }
            changed_.notify_all();
            response.status = 503; // the loading window retries; the request is what counts here
        });
        serving_.emplace(server_);
    }
    int Port() const { return serving_->port(); }

    // The first game-start request within the time, or empty.
    std::string WaitForStart(std::chrono::seconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, timeout, [this] { return !starts_.empty(); });
        return starts_.empty() ? std::string() : starts_.front();
    }

private:
    httplib::Server server_;
    std::optional<testing_support::HttpServerThread> serving_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> starts_;
};

TEST(LauncherEndToEnd, LoginPageStartsTheGameThroughTheLoadingWindow) {
    const fs::path source = Env("LAUNCHER_SOURCE_DIR");
    const fs::path bin = Env("LAUNCHER_BIN_DIR");
    testing_support::TempDir dir;
    GameServer server(source / "demo/login");
    ASSERT_GT(server.Port(), 0);

    // The demo package, pointed at this server, with the unattended login page.
    testing_support::WriteDemoConfig(dir / "config",
                                     {.port = server.Port(), .global = {}, .autoLogin = true});
    const fs::path launcher = dir / "launcher";
    ASSERT_EQ(testing_support::RunLauncherTool({"pack", "--exe", (bin / "launcher").string(), "--config",
                                                (dir / "config").string(), "--out", launcher.string()})
                  .exitCode,
              0);

    const fs::path log = dir / "launcher.log";
    testing_support::ChildProcess run({launcher.string()},
                                      {"QT_QPA_PLATFORM=offscreen", "LAUNCHER_LOG=" + log.string(),
                                       "XDG_CONFIG_HOME=" + (dir / "xdg").string(),
                                       "XDG_DATA_HOME=" + (dir / "xdg").string(),
                                       "XDG_DESKTOP_DIR=" + (dir / "desktop").string(),
                                       "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0"});

    const std::string start = server.WaitForStart(std::chrono::seconds(120));
    EXPECT_EQ(start.rfind("/game/start?user=player1&", 0), 0u) << start;
    EXPECT_NE(start.find("&connectPort="), std::string::npos) << start;
    EXPECT_NE(start.find("&clientversionz=2"), std::string::npos) << start;

    const std::string text = ReadText(log);
    const size_t launcherShown = text.find("launcher window shown");
    const size_t pageLoaded =
        text.find("launcher page loaded: http://127.0.0.1:" + std::to_string(server.Port()) +
                  "/login/index.html?auto=1");
    ASSERT_NE(launcherShown, std::string::npos) << text;
    ASSERT_NE(pageLoaded, std::string::npos) << text;
    EXPECT_LT(launcherShown, pageLoaded);
    // The loading window may still be on its way to the screen when the request arrives.
    EXPECT_TRUE(testing_support::PollUntil(
        [&] { return ReadText(log).find("loading window shown") != std::string::npos; },
        std::chrono::seconds(10), std::chrono::milliseconds(100)));
}

} // namespace

// The packaged launcher started straight into the game flow: the demo package, with a direct start address of
// the demo backend, behind build/bin/launcher; content built by launcher-tool build-content and served by
// launcher-tool serve-demo. The launcher runs offscreen and tells what it does in its log.
#include "support/ChildProcess.h"
#include "support/DemoConfig.h"
#include "support/LauncherTool.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"
#include "support/TextFile.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

class LoadingEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "resources/img");
        fs::create_directories(dir.path() / "game");
        WriteText(dir.path() / "resources/img/a.png", std::string(3000, 'p'));
        WriteText(dir.path() / "loader.swf", "FWS loader bytes");
        const auto build = testing_support::RunLauncherTool(
            {"build-content", "--resources", (dir.path() / "resources").string(), "--loader",
             (dir.path() / "loader.swf").string(), "--out", content.string()});
        ASSERT_EQ(build.exitCode, 0);
        ASSERT_EQ(build.output.substr(0, build.output.find('\n')), "1 resources, 3000 bytes") << build.output;
        backend = testing_support::StartLauncherTool({"serve-demo", "--content", content.string()});
        port = backend->ReadPort();
        ASSERT_GT(port, 0);
    }

    // The demo package with the backend's port and `firstUrl` set, packed behind the launcher.
    void Pack(const std::string& firstUrl) {
        testing_support::WriteDemoConfig(config, {.port = port, .global = {{"firstUrl", firstUrl}}});
        const auto pack =
            testing_support::RunLauncherTool({"pack", "--exe", BuiltProgram("launcher"), "--config",
                                              config.string(), "--out", launcher.string()});
        ASSERT_EQ(pack.output.rfind("packed ", 0), 0u) << pack.output;
    }

    // Waits until the log holds `line`; false after the time limit.
    bool WaitForLog(const std::string& line, std::chrono::seconds limit) {
        return testing_support::PollUntil([&] { return ReadText(log).find(line) != std::string::npos; },
                                          limit, std::chrono::milliseconds(100));
    }

    TempDir dir;
    fs::path content = dir.path() / "content";
    fs::path config = dir.path() / "config";
    fs::path launcher = dir.path() / "game/launcher";
    fs::path log = dir.path() / "launcher.log";
    std::unique_ptr<ChildProcess> backend;
    int port = 0;
};

TEST_F(LoadingEndToEndTest, DirectStartLoadsEverythingAndAsksForTheGameWindow) {
    Pack("http://127.0.0.1:" + std::to_string(port) + "/game/start");
    // The launcher's folders (desktop, data) stay inside the test's folder.
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.path() / "config-home").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path() / "data-home").c_str(), 1);
    setenv("LAUNCHER_LOG", log.c_str(), 1);
    ChildProcess run({launcher.string()});

    ASSERT_TRUE(WaitForLog("game window requested", std::chrono::seconds(120))) << ReadText(log);
    const std::string text = ReadText(log);
    const size_t shown = text.find("loading window shown");
    const size_t closed = text.find("loading window closed, bar at 1000");
    ASSERT_NE(shown, std::string::npos) << text;
    ASSERT_NE(closed, std::string::npos) << text;
    EXPECT_LT(shown, closed);
    EXPECT_LT(closed, text.find("game window requested"));
    // The steps in their order, and the game's player prepared only once the window is up.
    const size_t startReply = text.find("loading: download 1 done");
    const size_t checkFile = text.find("loading: download 2 done");
    const size_t finished = text.find("loading: finished");
    ASSERT_NE(finished, std::string::npos) << text;
    EXPECT_LT(startReply, checkFile);
    EXPECT_LT(checkFile, finished);
    EXPECT_LT(finished, closed);
    const size_t preparing = text.find("game player preparing");
    ASSERT_NE(preparing, std::string::npos) << text;
    EXPECT_LT(shown, preparing);

    // The loading brought the dictionary and the loader into the resource folder beside the
    // executable (the demo's spid).
    const fs::path resources = launcher.parent_path() / "demo_game/res";
    EXPECT_EQ(ReadText(resources / "GameLoader.dat"), ReadText(content / "GameLoader.dat"));
    EXPECT_EQ(ReadText(resources / "hashdict.txt"), ReadText(content / "hashdict.txt"));
    run.Stop();
}

} // namespace

// A signed update meets a game in progress. The new launcher arrives while the demo game plays
// (after the loading window closed, so on the resource service's thread): the game goes on to its
// own end, then the script swaps the executable and the new version starts once. An install this
// user cannot write asks for no download at all and the game starts as usual.
#include "loading/UpdateSignature.h"
#include "support/ChildProcess.h"
#include "support/DemoGameContent.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"
#include "support/TextFile.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadText;
using testing_support::WriteText;

int RunTool(const std::vector<std::string>& argv) {
    ChildProcess process(argv);
    return process.Wait(60000);
}

// The update server: version 1.1, the new executable held back until the test lets it go, and
// its signature.
class UpdateServer {
public:
    UpdateServer(const std::string& executable, const std::string& signature) {
        server_.Get("/update/version.txt", [this](const httplib::Request&, httplib::Response& response) {
            ++versionRequests;
            response.set_content("1.1\n", "text/plain");
        });
        server_.Get("/update/launcher", [this, executable](const httplib::Request&,
                                                           httplib::Response& response) {
            ++executableRequests;
            // Until the test lets it go, the executable trickles out a few bytes a
            // second: a slow download, as a player's may be, that the client's stall
            // limit must not end. Then the rest goes at once.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
            response.set_content_provider(
                executable.size(), "application/octet-stream",
                [this, executable, deadline](size_t offset, size_t length, httplib::DataSink& sink) {
                    std::unique_lock lock(mutex_);
                    const bool released =
                        released_.wait_for(lock, std::chrono::milliseconds(250), [this] { return release_; });
                    if (!released && std::chrono::steady_clock::now() > deadline)
                        return false; // never released: the download fails
                    const size_t piece = std::min<size_t>(length, released ? 65536 : 8);
                    return sink.write(executable.data() + offset, piece);
                });
        });
        server_.Get("/update/launcher.sig",
                    [signature](const httplib::Request&, httplib::Response& response) {
                        response.set_content(signature, "text/plain");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        testing_support::PollUntil([this] { return server_.is_running(); });
    }
    ~UpdateServer() {
        Release();
        server_.stop();
        thread_.join();
    }
    int Port() const { return port_; }
    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }

    std::atomic<int> versionRequests{0}, executableRequests{0};

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

class UpdateDuringGame : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    const fs::path source = std::getenv("LAUNCHER_SOURCE_DIR");
    const std::string tool = BuiltProgram("launcher-tool");
    fs::path appDir = dir.path() / "My Game";
    fs::path app = appDir / "Launcher";
    fs::path marker = dir.path() / "new-version-started";
    fs::path log = dir.path() / "launcher.log";
    std::string newLauncher = "#!/bin/sh\necho \"$#:$LAUNCHER_SKIP_UPDATE\" >> '" + marker.string() + "'\n";
    std::string publicKey, signature;
    std::unique_ptr<ChildProcess> backend;
    std::unique_ptr<UpdateServer> updates;

    // The demo content (the demo game encrypted with the package's key) on serve-demo, and a
    // packed launcher of version 1.0 that starts straight into the demo game's unattended play.
    void SetUp() override {
        std::string privateKey;
        ASSERT_TRUE(loading::GenerateUpdateKeyPair(privateKey, publicKey));
        ASSERT_TRUE(loading::SignUpdate(privateKey, reinterpret_cast<const uint8_t*>(newLauncher.data()),
                                        newLauncher.size(), signature));
        updates = std::make_unique<UpdateServer>(newLauncher, signature);

        ASSERT_EQ(testing_support::BuildDemoGameContent(dir.path(), DEMO_GAME_SWF), "");
        std::string settings = ReadText(source / "demo/package/config/cg.txt");
        backend = std::make_unique<ChildProcess>(
            std::vector<std::string>{tool, "serve-demo", "--content", (dir / "content").string()});
        const int port = backend->ReadPort();
        ASSERT_GT(port, 0);

        fs::copy(source / "demo/package/config", dir / "config", fs::copy_options::recursive);
        settings = std::regex_replace(settings, std::regex("@DEMO_PORT@"), std::to_string(port));
        const std::string updatePort = std::to_string(updates->Port());
        settings = std::regex_replace(settings, std::regex("\nfirstUrl=[^\r\n]*"),
                                      "\nfirstUrl=http://127.0.0.1:" + std::to_string(port) +
                                          "/game/start?user=player1&demoAuto=1");
        settings = std::regex_replace(settings, std::regex("\nport=[^\r\n]*"), "\nport=" + updatePort);
        settings = std::regex_replace(settings, std::regex("\n(updateKey|exeUrl)=[^\r\n]*"), "");
        settings = std::regex_replace(settings, std::regex("\nversion=[^\r\n]*"),
                                      "\nversion=1.0\nexeUrl=/update/launcher\nupdateKey=" + publicKey);
        WriteText(dir / "config/cg.txt", settings);
        fs::create_directories(appDir);
        ASSERT_EQ(RunTool({tool, "pack", "--exe", BuiltProgram("launcher"), "--config",
                           (dir / "config").string(), "--out", app.string()}),
                  0);
    }

    std::vector<std::string> Environment() const {
        return {"LAUNCHER_LOG=" + log.string(), "HOME=" + dir.path().string(),
                "XDG_CONFIG_HOME=" + (dir / "xdg-config").string(),
                "XDG_DATA_HOME=" + (dir / "xdg-data").string()};
    }

    // Position of `text` in the launcher's log, or npos.
    size_t Logged(const std::string& text) const { return ReadText(log).find(text); }
};

TEST_F(UpdateDuringGame, GameRunsToItsOwnEndThenTheNewVersionStartsOnce) {
    const std::string original = ReadText(app);
    ChildProcess launcher({app.string()}, Environment());
    // The new executable arrives only once the game plays.
    ASSERT_TRUE(testing_support::PollUntil([&] { return Logged("game window shown") != std::string::npos; },
                                           std::chrono::minutes(3), std::chrono::milliseconds(50)))
        << ReadText(log);
    EXPECT_EQ(ReadText(app), original);
    updates->Release();
    EXPECT_EQ(launcher.Wait(240000), 0) << ReadText(log);

    const size_t updateReady = Logged("update ready: installed when the launcher ends");
    const size_t gameEnded = Logged("game window closed with 1");
    ASSERT_NE(updateReady, std::string::npos) << "version asked " << updates->versionRequests
                                              << ", executable asked " << updates->executableRequests << "\n"
                                              << ReadText(log);
    ASSERT_NE(gameEnded, std::string::npos) << "the game did not reach its own end\n" << ReadText(log);
    EXPECT_LT(updateReady, gameEnded);
    ASSERT_TRUE(testing_support::PollUntil([&] { return fs::exists(marker); }, std::chrono::seconds(30),
                                           std::chrono::milliseconds(50)))
        << "the new version did not start";
    EXPECT_EQ(ReadText(app), newLauncher);
    EXPECT_EQ(ReadText(marker), "0:\n") << "started once, without arguments, the update check on";
    EXPECT_EQ(updates->executableRequests, 1);
}

// The install folder is read-only for the launcher: as root, a read-only bind mount of it in a
// mount namespace of the launcher's own; as another user, a folder without write bits.
TEST_F(UpdateDuringGame, UnwritableInstallStartsTheGameWithoutADownload) {
    std::vector<std::string> argv{app.string()};
    if (geteuid() == 0) {
        ChildProcess probe({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                            "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\"",
                            appDir.string()});
        if (probe.Wait(10000) != 0)
            GTEST_SKIP() << "no read-only bind mount here (needs mount namespaces)";
        argv = {"/usr/bin/unshare",
                "--mount",
                "--propagation",
                "private",
                "/bin/sh",
                "-c",
                "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$1\"",
                appDir.string(),
                app.string()};
    } else {
        fs::permissions(appDir, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::string original = ReadText(app);
    ChildProcess launcher(argv, Environment());
    updates->Release();
    EXPECT_EQ(launcher.Wait(240000), 0) << ReadText(log);
    fs::permissions(appDir, fs::perms::owner_all);

    EXPECT_NE(Logged("game window closed with 1"), std::string::npos) << ReadText(log);
    EXPECT_NE(Logged("update skipped"), std::string::npos) << ReadText(log);
    EXPECT_EQ(updates->versionRequests, 1);
    EXPECT_EQ(updates->executableRequests, 0);
    EXPECT_EQ(ReadText(app), original);
    EXPECT_FALSE(fs::exists(marker));
}

} // namespace

// The bundle as a publisher hands it out and a player runs it: packed like a plain launcher, it
// passes inspect and packs to the same bytes twice; on a desktop that has nothing but the usual
// base libraries (a minimal Debian root file system, no Qt, no browser engine, no curl), run under
// bubblewrap as an ordinary user on the host's Xvfb, it plays the demo from the login page to the
// game's own end and replaces itself with the next signed bundle.
#include "loading/UpdateSignature.h"
#include "support/ChildProcess.h"
#include "support/DemoConfig.h"
#include "support/DemoGameContent.h"
#include "support/LauncherTool.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"
#include "support/TextFile.h"
#include "support/Unprivileged.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadText;
using testing_support::RunLauncherTool;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

int Pack(const fs::path& config, const fs::path& out) {
    return RunLauncherTool({"pack", "--exe", BuiltProgram("launcher-bundle"), "--config", config.string(),
                            "--out", out.string()})
        .exitCode;
}

TEST(BundlePackage, PacksToTheSameBytesTwiceAndPassesInspect) {
    testing_support::TempDir dir;
    testing_support::WriteDemoConfig(dir / "config", {.port = 8080, .global = {}, .autoLogin = false});
    ASSERT_EQ(Pack(dir / "config", dir / "first"), 0);
    ASSERT_EQ(Pack(dir / "config", dir / "second"), 0);
    EXPECT_EQ(ReadText(dir / "first"), ReadText(dir / "second"));
    EXPECT_GT(fs::file_size(dir / "first"), fs::file_size(BuiltProgram("launcher-bundle")));
    const auto inspect = RunLauncherTool({"inspect", (dir / "first").string()});
    EXPECT_EQ(inspect.exitCode, 0) << inspect.output;
}

// The demo's backend and a test folder that the sandbox's user owns and sees at the same path.
class BundleOnBareDesktop : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    fs::path log = dir / "launcher.log";
    std::unique_ptr<ChildProcess> xvfb, backend;
    std::string display;
    int port = 0;

    void SetUp() override {
        const fs::path rootfs = Env("DESKTOP_ROOTFS");
        ASSERT_TRUE(fs::exists(rootfs / "usr/lib")) << "no desktop root file system at " << rootfs;
        ASSERT_FALSE(fs::exists(rootfs / "usr/lib/x86_64-linux-gnu/libQt6Core.so.6")) << "the desktop has Qt";
        xvfb = std::make_unique<ChildProcess>(std::vector<std::string>{
            Env("XVFB"), "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        display = xvfb->ReadLine();
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";

        ASSERT_EQ(testing_support::BuildDemoGameContent(dir.path(), DEMO_GAME_SWF), "");
        fs::create_directories(dir / "game");
        fs::create_directories(dir / "update");
        backend = testing_support::StartLauncherTool(
            {"serve-demo", "--content", (dir / "content").string(), "--login",
             (testing_support::SourceTree() / "demo/login").string(), "--update", (dir / "update").string()});
        port = backend->ReadPort();
        ASSERT_GT(port, 0);
        GiveToPlayer(dir.path());
        GiveToPlayer(dir / "game");
    }

    // `program` run in the desktop's root file system as an ordinary user, with only this test's
    // folder (at its own path) and the X server's socket from the host.
    std::vector<std::string> OnTheDesktop(const fs::path& program) const {
        const std::string socket = "/tmp/.X11-unix/X" + display, home = dir.path().string();
        std::vector<std::string> argv{Env("BWRAP"), "--unshare-user", "--uid", "1000", "--gid", "1000"};
        const auto add = [&](std::initializer_list<std::string> part) { argv.insert(argv.end(), part); };
        add({"--unshare-ipc", "--die-with-parent", "--ro-bind", Env("DESKTOP_ROOTFS"), "/"});
        add({"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp", "--ro-bind", socket, socket});
        add({"--bind", home, home, "--chdir", home, "--clearenv"});
        const std::pair<const char*, std::string> environment[] = {{"HOME", home},
                                                                   {"DISPLAY", ":" + display},
                                                                   {"PATH", "/usr/bin:/bin"},
                                                                   {"LAUNCHER_LOG", log.string()},
                                                                   {"ASAN_OPTIONS", Env("ASAN_OPTIONS")}};
        for (const auto& [name, value] : environment)
            add({"--setenv", name, value});
        argv.push_back(program.string());
        return testing_support::AsUnprivilegedUser(argv).value_or(std::vector<std::string>{});
    }

    // As root, hands `path` to the sandbox's user, as a player owns the game they downloaded.
    static void GiveToPlayer(const fs::path& path) {
        if (geteuid() != 0)
            return;
        std::string why;
        const auto user = testing_support::SecondUser(why);
        ASSERT_TRUE(user) << why;
        ASSERT_EQ(chown(path.c_str(), user->uid, user->gid), 0) << path;
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

TEST_F(BundleOnBareDesktop, PlaysTheDemoFromTheLoginPageToTheGamesOwnEnd) {
    testing_support::WriteDemoConfig(dir / "config", {.port = port, .global = {}, .autoLogin = true});
    const fs::path game = dir / "game/Demo Game";
    ASSERT_EQ(Pack(dir / "config", game), 0);
    GiveToPlayer(game);
    const auto command = OnTheDesktop(game);
    ASSERT_FALSE(command.empty()) << "no ordinary user to run as";

    ChildProcess launcher(command);
    EXPECT_EQ(launcher.Wait(240000), 0) << ReadText(log);

    const std::string text = ReadText(log);
    const size_t launcherShown = text.find("launcher window shown");
    const size_t loadingShown = text.find("loading window shown");
    const size_t firstCall = text.find("game movie's first call");
    const size_t gameEnded = text.find("game window closed with 1");
    ASSERT_NE(launcherShown, std::string::npos) << text;
    ASSERT_NE(loadingShown, std::string::npos) << text;
    ASSERT_NE(firstCall, std::string::npos) << text;
    ASSERT_NE(gameEnded, std::string::npos) << text;
    EXPECT_LT(launcherShown, loadingShown);
    EXPECT_LT(loadingShown, firstCall);
    EXPECT_LT(firstCall, gameEnded);
    // The game's resources are kept beside the bundle, the file the player started.
    for (const char* resource : {"pictures/banner.png", "texts/welcome.txt"}) {
        ASSERT_TRUE(fs::exists(dir / "game/demo_game/res" / resource)) << resource;
        EXPECT_EQ(fs::file_size(dir / "game/demo_game/res" / resource),
                  fs::file_size(dir / "resources" / resource))
            << resource;
    }
    // The runtime was unpacked once into the player's cache.
    size_t runtimes = 0;
    for (const auto& entry : fs::directory_iterator(dir / ".cache/launcher-runtime"))
        runtimes += entry.is_directory() && fs::exists(entry.path() / "bin/launcher");
    EXPECT_EQ(runtimes, 1u);
}

TEST_F(BundleOnBareDesktop, SignedNextBundleReplacesTheFileAndStartsOnce) {
    std::string privateKey, publicKey;
    ASSERT_TRUE(loading::GenerateUpdateKeyPair(privateKey, publicKey));
    testing_support::WriteText(dir / "publisher.key", privateKey);
    // Both versions start straight into the demo game's unattended play.
    auto settings = [&](const char* version) {
        return testing_support::DemoConfig{
            .port = port,
            .global = {{"firstUrl", Base() + "/game/start?user=player1&demoAuto=1"},
                       {"version", version},
                       {"server", "127.0.0.1"},
                       {"port", std::to_string(port)},
                       {"versionUrl", "/update/version.txt"},
                       {"exeUrl", "/update/launcher"},
                       {"updateKey", publicKey}},
            .autoLogin = false};
    };
    testing_support::WriteDemoConfig(dir / "config-1.1", settings("1.1"));
    ASSERT_EQ(Pack(dir / "config-1.1", dir / "update/launcher"), 0);
    ASSERT_EQ(RunLauncherTool({"sign-update", "--key", (dir / "publisher.key").string(), "--exe",
                               (dir / "update/launcher").string()},
                              180000)
                  .exitCode,
              0);
    testing_support::WriteText(dir / "update/version.txt", "1.1\n");
    testing_support::WriteDemoConfig(dir / "config-1.0", settings("1.0"));
    const fs::path game = dir / "game/Demo Game";
    ASSERT_EQ(Pack(dir / "config-1.0", game), 0);
    GiveToPlayer(game);

    // Standard streams to a file: the new version, started by the update script, outlives the sandbox's
    // first process and must not hold the test's pipe.
    ChildProcess launcher(OnTheDesktop(game), {}, (dir / "sandbox.out").string(),
                          (dir / "sandbox.err").string());
    EXPECT_EQ(launcher.Wait(240000), 0) << ReadText(log);
    // Version 1.0 quits for the update (or plays first when it arrives late); the new bundle,
    // started by the update script once version 1.0 ended, plays to the game's end.
    const auto secondRun = [&] {
        const std::string text = ReadText(log);
        const size_t first = text.find("loading window shown");
        const size_t second =
            first == std::string::npos ? first : text.find("loading window shown", first + 1);
        return second == std::string::npos ? std::string() : text.substr(second);
    };
    ASSERT_TRUE(testing_support::PollUntil(
        [&] { return secondRun().find("game window closed with 1") != std::string::npos; },
        std::chrono::seconds(240), std::chrono::milliseconds(100)))
        << ReadText(log);
    EXPECT_EQ(Count(ReadText(log), "loading window shown"), 2u) << ReadText(log);
    EXPECT_EQ(Count(secondRun(), "game movie's first call"), 1u) << ReadText(log);
    EXPECT_EQ(ReadText(game), ReadText(dir / "update/launcher"));
}

} // namespace

// A packaged launcher of version 1.0 meets serve-demo offering a signed 1.1: it downloads the
// executable and its signature, writes the update script, quits, and the script replaces the
// executable and starts the new one.
#include "loading/UpdateSignature.h"
#include "support/ChildProcess.h"
#include "support/DemoConfig.h"
#include "support/DemoGameContent.h"
#include "support/LauncherTool.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"
#include "support/TextFile.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadText;
using testing_support::RunLauncherTool;
using testing_support::WriteText;

TEST(SelfUpdateEndToEnd, SignedNewVersionReplacesTheRunningLauncher) {
    testing_support::TempDir dir;

    // The update server's folder: version 1.1, a new "executable" that leaves a mark, its signature.
    fs::path update = dir.path() / "update", marker = dir.path() / "new-version-started";
    fs::create_directories(update);
    WriteText(update / "version.txt", "1.1\n");
    std::string newLauncher = "#!/bin/sh\necho \"$#\" > '" + marker.string() + "'\n";
    WriteText(update / "launcher", newLauncher);
    std::string privateKey, publicKey, signature;
    ASSERT_TRUE(loading::GenerateUpdateKeyPair(privateKey, publicKey));
    WriteText(dir.path() / "publisher.key", privateKey);
    ASSERT_EQ(RunLauncherTool({"sign-update", "--key", (dir.path() / "publisher.key").string(), "--exe",
                               (update / "launcher").string()})
                  .exitCode,
              0);

    // The demo game's content, and the backend.
    ASSERT_EQ(testing_support::BuildDemoGameContent(dir.path(), DEMO_GAME_SWF), "");
    const auto backend = testing_support::StartLauncherTool(
        {"serve-demo", "--content", (dir.path() / "content").string(), "--update", update.string()});
    int port = backend->ReadPort();
    ASSERT_GT(port, 0);

    // Version 1.0 of the launcher, started straight into the demo game's unattended play. The update
    // is as small and as near as the game's files, so it may be ready before the game (the launcher
    // quits for it at once) or while the game plays (it is installed when the game has ended itself):
    // either way the launcher ends and the new version starts once.
    fs::path config = dir.path() / "config";
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    testing_support::WriteDemoConfig(config,
                                     {.port = port,
                                      .global = {{"firstUrl", base + "/game/start?user=update&demoAuto=1"},
                                                 {"version", "1.0"},
                                                 {"server", "127.0.0.1"},
                                                 {"port", std::to_string(port)},
                                                 {"versionUrl", "/update/version.txt"},
                                                 {"exeUrl", "/update/launcher"},
                                                 {"updateKey", publicKey},
                                                 {"spid", "res"}}});
    fs::path app = dir.path() / "My Game" / "Launcher";
    fs::create_directories(app.parent_path());
    ASSERT_EQ(RunLauncherTool({"pack", "--exe", BuiltProgram("launcher"), "--config", config.string(),
                               "--out", app.string()})
                  .exitCode,
              0);

    ChildProcess launcher({app.string()});
    EXPECT_EQ(launcher.Wait(90000), 0) << "the launcher did not quit for the update";
    if (launcher.Running())
        launcher.Stop();

    ASSERT_TRUE(testing_support::PollUntil([&] { return fs::exists(marker); }, std::chrono::seconds(20),
                                           std::chrono::milliseconds(100)))
        << "the new version did not start";
    EXPECT_EQ(ReadText(marker), "0\n");
    EXPECT_EQ(ReadText(app), newLauncher);
    EXPECT_TRUE((fs::status(app).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

} // namespace

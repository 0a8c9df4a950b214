// A packaged launcher of version 1.0 meets serve-demo offering a signed 1.1: it downloads the
// executable and its signature, writes the update script, quits, and the script replaces the
// executable and starts the new one.
#include "loading/UpdateSignature.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TextFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadText;
using testing_support::WriteText;

// The demo settings with the given keys of [global] replaced (or added).
std::string Settings(const std::string& demo, const std::map<std::string, std::string>& keys) {
    std::istringstream in(demo);
    std::string line, out;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        std::string key =
            eq == std::string::npos ? "" : line.substr(0, line.find_last_not_of(" \t", eq - 1) + 1);
        if (!keys.count(key))
            out += line + "\n";
        if (line == "[global]") {
            for (const auto& [name, value] : keys)
                out += name + "=" + value + "\n";
        }
    }
    return out;
}

bool WaitFor(const std::function<bool()>& condition, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

TEST(SelfUpdateEndToEnd, SignedNewVersionReplacesTheRunningLauncher) {
    testing_support::TempDir dir;
    const fs::path source = std::getenv("LAUNCHER_SOURCE_DIR");
    const std::string tool = BuiltProgram("launcher-tool");

    // The update server's folder: version 1.1, a new "executable" that leaves a mark, its signature.
    fs::path update = dir.path() / "update", marker = dir.path() / "new-version-started";
    fs::create_directories(update);
    WriteText(update / "version.txt", "1.1\n");
    std::string newLauncher = "#!/bin/sh\necho \"$#\" > '" + marker.string() + "'\n";
    WriteText(update / "launcher", newLauncher);
    std::string privateKey, publicKey, signature;
    ASSERT_TRUE(loading::GenerateUpdateKeyPair(privateKey, publicKey));
    WriteText(dir.path() / "publisher.key", privateKey);
    ChildProcess sign({tool, "sign-update", "--key", (dir.path() / "publisher.key").string(), "--exe",
                       (update / "launcher").string()});
    ASSERT_EQ(sign.Wait(10000), 0);

    // Content for the loading window, and the backend.
    fs::create_directories(dir.path() / "resources");
    WriteText(dir.path() / "resources/a.txt", "a");
    WriteText(dir.path() / "loader.dat", "loader");
    ChildProcess build({tool, "build-content", "--resources", (dir.path() / "resources").string(), "--loader",
                        (dir.path() / "loader.dat").string(), "--out", (dir.path() / "content").string()});
    ASSERT_EQ(build.Wait(10000), 0);
    ChildProcess backend(
        {tool, "serve-demo", "--content", (dir.path() / "content").string(), "--update", update.string()});
    int port = backend.ReadPort();
    ASSERT_GT(port, 0);

    // Version 1.0 of the launcher, started straight into the game flow.
    fs::path config = dir.path() / "config";
    fs::copy(source / "demo/package/config", config);
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    WriteText(config / "cg.txt",
              Settings(ReadText(config / "cg.txt"), {{"firstUrl", base + "/game/start?user=update"},
                                                     {"version", "1.0"},
                                                     {"server", "127.0.0.1"},
                                                     {"port", std::to_string(port)},
                                                     {"versionUrl", "/update/version.txt"},
                                                     {"exeUrl", "/update/launcher"},
                                                     {"updateKey", publicKey},
                                                     {"spid", "res"}}));
    fs::path app = dir.path() / "My Game" / "Launcher";
    fs::create_directories(app.parent_path());
    ChildProcess pack({tool, "pack", "--exe", BuiltProgram("launcher"), "--config", config.string(), "--out",
                       app.string()});
    ASSERT_EQ(pack.Wait(20000), 0);

    ChildProcess launcher({app.string()});
    EXPECT_EQ(launcher.Wait(90000), 0) << "the launcher did not quit for the update";
    if (launcher.Running())
        launcher.Stop();

    ASSERT_TRUE(WaitFor([&] { return fs::exists(marker); }, 20)) << "the new version did not start";
    EXPECT_EQ(ReadText(marker), "0\n");
    EXPECT_EQ(ReadText(app), newLauncher);
    EXPECT_TRUE((fs::status(app).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

} // namespace

// The whole product as a player meets it, unattended: the packaged demo launcher shows its login
// page, the page logs in by itself, the loading window brings the game up to date from
// serve-demo, the game window plays the encrypted demo game, which loads its resources through the
// local resource service and ends itself.
#include "support/ChildProcess.h"
#include "support/DemoConfig.h"
#include "support/DemoGameContent.h"
#include "support/LauncherTool.h"
#include "support/TempDir.h"
#include "support/TextFile.h"
#include "support/Unprivileged.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadText;
using testing_support::RunLauncherTool;

// The whole run; as another user than root when asked, whom the folder is then handed to.
void PlayTheWholeGame(bool asOrdinaryUser) {
    const fs::path source = testing_support::SourceTree();
    testing_support::TempDir dir;

    // The demo content: generated resources and the demo game encrypted with the package's key.
    ASSERT_EQ(testing_support::BuildDemoGameContent(dir.path(), DEMO_GAME_SWF), "");
    const auto backend = testing_support::StartLauncherTool(
        {"serve-demo", "--content", (dir / "content").string(), "--login", (source / "demo/login").string()});
    const int port = backend->ReadPort();
    ASSERT_GT(port, 0);

    // The demo package pointed at the backend, with the unattended login page.
    testing_support::WriteDemoConfig(dir / "config", {.port = port, .global = {}, .autoLogin = true});
    ASSERT_EQ(RunLauncherTool({"pack", "--exe", BuiltProgram("launcher"), "--config",
                               (dir / "config").string(), "--out", (dir / "launcher").string()})
                  .exitCode,
              0);

    const fs::path log = dir / "launcher.log";
    std::vector<std::string> argv{(dir / "launcher").string()};
    if (asOrdinaryUser) {
        const std::optional<std::vector<std::string>> asUser = testing_support::AsUnprivilegedUser(argv);
        if (!asUser)
            GTEST_SKIP() << "no second user to run as";
        argv = *asUser;
        std::string why;
        const std::optional<testing_support::OtherUser> user = testing_support::SecondUser(why);
        if (user) {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path()))
                ASSERT_EQ(lchown(entry.path().c_str(), user->uid, user->gid), 0) << entry.path();
            ASSERT_EQ(chown(dir.path().c_str(), user->uid, user->gid), 0);
        }
    }
    ChildProcess launcher(argv, {"LAUNCHER_LOG=" + log.string(), "HOME=" + dir.path().string(),
                                 "XDG_CONFIG_HOME=" + (dir / "xdg-config").string(),
                                 "XDG_DATA_HOME=" + (dir / "xdg-data").string()});
    EXPECT_EQ(launcher.Wait(240000), 0) << ReadText(log);

    const std::string text = ReadText(log);
    const size_t launcherShown = text.find("launcher window shown");
    const size_t loadingShown = text.find("loading window shown");
    const size_t gameShown = text.find("game window shown");
    ASSERT_NE(launcherShown, std::string::npos) << text;
    ASSERT_NE(loadingShown, std::string::npos) << text;
    ASSERT_NE(gameShown, std::string::npos) << text;
    EXPECT_LT(launcherShown, loadingShown);
    EXPECT_LT(loadingShown, gameShown);
    // The movie's first call is logged, once, however many calls follow.
    const size_t firstCall = text.find("game movie's first call");
    ASSERT_NE(firstCall, std::string::npos) << text;
    EXPECT_LT(loadingShown, firstCall);
    EXPECT_EQ(text.rfind("game movie's first call"), firstCall) << text;
    // The game's resources came through the resource service and are cached for the next time.
    for (const char* resource :
         {"pictures/banner.png", "pictures/hero.png", "texts/welcome.txt", "movies/spinner.swf"}) {
        const fs::path cached = dir / "demo_game/res" / resource;
        ASSERT_TRUE(fs::exists(cached)) << resource;
        EXPECT_EQ(fs::file_size(cached), fs::file_size(dir / "resources" / resource)) << resource;
    }
    if (asOrdinaryUser) {
        // The web engine's sandbox was on: the system here lets an ordinary user have it.
        EXPECT_EQ(text.find("without the browser sandbox"), std::string::npos) << text;
    }
}

TEST(WholeGameEndToEnd, FromTheLoginPageToTheGamesOwnEnd) {
    PlayTheWholeGame(false);
}

// A player is no root: the same run as an ordinary user, with the browser sandbox on.
TEST(WholeGameEndToEnd, AsAnOrdinaryUserWithTheSandbox) {
    PlayTheWholeGame(true);
}

} // namespace

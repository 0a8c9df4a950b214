#include "app/StartPath.h"
#include "app/LocalResourceDirectory.h"

#include <gtest/gtest.h>

namespace {

using app::StartPath;

TEST(StartPath, Table) {
    struct Case {
        const char* firstUrl;
        std::vector<std::string> arguments;
        StartPath::Kind kind;
        const char* address;
        bool autorun;
    } cases[] = {
        {"http://game/start", {}, StartPath::GameFlow, "http://game/start", false},
        {"http://game/start", {"/autorun"}, StartPath::GameFlow, "http://game/start", false},
        {"1", {"http://page/start"}, StartPath::GameFlow, "http://page/start", false},
        {"1", {"-x", "/y", "http://page/start"}, StartPath::GameFlow, "http://page/start", false},
        {"1", {"/autorun"}, StartPath::LauncherWindow, "", false},
        {"1", {}, StartPath::LauncherWindow, "", false},
        {"", {"/autorun"}, StartPath::LauncherWindow, "", true},
        {"", {"/AUTORUN"}, StartPath::LauncherWindow, "", false},
        {"", {"http://page", "/autorun"}, StartPath::LauncherWindow, "", false},
        {"", {}, StartPath::LauncherWindow, "", false},
    };
    for (const auto& c : cases) {
        StartPath path = app::ChooseStartPath(c.firstUrl, c.arguments);
        EXPECT_EQ(path.kind, c.kind) << c.firstUrl;
        EXPECT_EQ(path.startAddress, c.address) << c.firstUrl;
        EXPECT_EQ(path.autorun, c.autorun) << c.firstUrl;
    }
}

TEST(LocalResourceDirectory, FallsBackToTheDataFolder) {
    app::LocalResourceFolders folders{"/home/p/games", "/home/p/Desktop", "/home/p/.local/share", true};
    EXPECT_EQ(app::ChooseLocalResourceDirectory(folders, "tovb_qel"), "/home/p/games/tovb_qel/");
    EXPECT_EQ(app::ChooseLocalResourceDirectory(folders, "a\\b/"), "/home/p/games/a/b/");
    EXPECT_EQ(app::ChooseLocalResourceDirectory(folders, ""), "/home/p/games/");
    folders.executableFolder = "/home/p/desktop"; // the desktop, written in another case
    EXPECT_EQ(app::ChooseLocalResourceDirectory(folders, "a/b"), "/home/p/.local/share/a/b/");
    folders.executableFolder = "/opt/game";
    folders.executableFolderWritable = false;
    EXPECT_EQ(app::ChooseLocalResourceDirectory(folders, "x"), "/home/p/.local/share/x/");
}

TEST(LocalResourceDirectory, SpidMustStayBelowItsBase) {
    // Empty: the base folder itself.
    for (const char* good : {"", "tovb_qel", "a/b", "a\\b", "games/", "v1.2"})
        EXPECT_TRUE(app::IsValidSpid(good)) << good;
    for (const char* bad : {"/abs", "\\abs", "..", "a/../b", "a\\..\\b", "./a", "a//b"})
        EXPECT_FALSE(app::IsValidSpid(bad)) << bad;
}

} // namespace

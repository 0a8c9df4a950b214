#include "package/PackageProblems.h"

#include <gtest/gtest.h>

using package::LauncherSettings;

namespace {

// A record like the demo package's: links 1-4 buttons, 5 the page, 6 close, 7 minimise;
// 19 picture sections with the loading window's close button face 8.
LauncherSettings DemoLike() {
    LauncherSettings s;
    for (int type : {1, 1, 1, 1, 4, 3, 2})
        s.links.push_back({"url", 0, 0, 0, 0, type});
    s.gamePics.resize(19);
    s.gamePics[18].count = 8;
    for (int i = 0; i < 8; ++i)
        s.edgeImages[i] = 9 + i;
    s.gameButtons.push_back({});
    s.gameButtons[0].image = 1;
    s.connectPort = 8710;
    return s;
}

package::SettingsCounts CountsOf(const LauncherSettings& s) {
    return {static_cast<std::int32_t>(s.links.size()), static_cast<std::int32_t>(s.menus.size()),
            static_cast<std::int32_t>(s.gamePics.size()), static_cast<std::int32_t>(s.gameButtons.size())};
}

std::vector<std::string> AllItems(const LauncherSettings& s) {
    return package::RequiredItems(s);
}

TEST(PackageProblemsTest, RequiredItemsFollowTheLinksAndTheLoadingWindow) {
    std::vector<std::string> expected{"config/cg.txt", "config/main1.png", "config/update.png",
                                      "config/style.png", "config/logo.png"};
    for (int n : {1, 2, 3, 4, 6, 7, 8})
        for (const char* state : {"n", "d"})
            expected.push_back("config/" + std::to_string(n) + "_" + state + ".png");
    EXPECT_EQ(package::RequiredItems(DemoLike()), expected);
}

TEST(PackageProblemsTest, CompletePackageHasNoProblems) {
    LauncherSettings s = DemoLike();
    EXPECT_TRUE(package::FindPackageProblems(s, CountsOf(s), AllItems(s)).empty());
}

TEST(PackageProblemsTest, ReportsEveryProblem) {
    struct Case {
        const char* name;
        std::function<void(LauncherSettings&, package::SettingsCounts&, std::vector<std::string>&)> change;
        std::vector<std::string> problems;
    } cases[] = {
        {"short aesKey",
         [](auto& s, auto&, auto&) { s.aesKey = "short"; },
         {"aesKey is 5 bytes long, it must be exactly 16 (the launcher stops with \"len error\")"}},
        {"no links",
         [](auto& s, auto& c, auto& items) {
             s.links.clear();
             c.linkCount = 0;
             items = package::RequiredItems(s);
         },
         {"linkCount is 0, it must be 1 or more (the launcher ends without a message)"}},
        {"no local port",
         [](auto& s, auto&, auto&) { s.connectPort = 0; },
         {"connectPort is 0, it must be 1 or more"}},
        {"missing pictures",
         [](auto&, auto&, auto& items) {
             items.erase(items.begin() + 1);
             items.pop_back();
         },
         {"missing config/main1.png", "missing config/8_d.png"}},
        {"picture in other case",
         [](auto&, auto&, auto& items) { items[3] = "config/Style.png"; },
         {"missing config/style.png"}},
        {"edge picture beyond the sections",
         [](auto& s, auto&, auto&) { s.edgeImages[2] = 20; },
         {"edgeImage3 is 20, which names no gamePic section"}},
        {"game button without picture",
         [](auto& s, auto&, auto&) { s.gameButtons[0].image = 0; },
         {"gamebutton1 image is 0, which names no gamePic section (the button is left out)"}},
        {"too few sections for the loading window",
         [](auto& s, auto& c, auto& items) {
             s.gamePics.resize(16);
             c.picCount = 16;
             items = package::RequiredItems(s);
         },
         {"picCount is 16, the loading window needs gamePic17 to gamePic19"}},
        {"count beyond the cut",
         [](auto&, auto& c, auto&) { c.menuCount = 5000; },
         {"menuCount is 5000, only the first 1024 sections are read"}},
        {"launcher movie",
         [](auto& s, auto&, auto&) { s.BoPlaySwf = true; },
         {"missing config/launcher.swf"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherSettings s = DemoLike();
        auto counts = CountsOf(s);
        auto items = AllItems(s);
        c.change(s, counts, items);
        EXPECT_EQ(package::FindPackageProblems(s, counts, items), c.problems);
    }
}

} // namespace

#include "app/CacheHousekeepingSetup.h"

#include <gtest/gtest.h>

namespace {

TEST(CacheHousekeepingSetupTest, LauncherOwnFiles) {
    package::LauncherSettings settings;
    settings.exeUrl = "/files/Launcher";
    const struct {
        const char* path;
        bool own;
    } cases[] = {
        {"hashdict.txt", true},         {"hashdict.zip", true},
        {"hashkey.txt", true},          {"GameLoader.dat", true},
        {"Launcher_update.sh", true},   {"1234567Launcher", true},
        {"-1234567Launcher", true},     {"Launcher", false},
        {"-Launcher", false},           {"x1234567Launcher", false},
        {"1234567Launcher.old", false}, {"sub/hashdict.txt", false},
        {"sub/1234567Launcher", false}, {"res/a.swf", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::IsLauncherOwnFile(c.path, settings), c.own) << c.path;
}

TEST(CacheHousekeepingSetupTest, RulesFollowTheSettings) {
    package::LauncherSettings settings;
    settings.spid = "games/one";
    settings.hashdicttxt = "dict.bin";
    settings.cacheLimitMB = 3;
    std::optional<CacheHousekeepingRules> rules = app::MakeHousekeepingRules(settings, "/home/p/games/one/");
    ASSERT_TRUE(rules.has_value());
    EXPECT_EQ(rules->folder, "/home/p/games/one/");
    EXPECT_EQ(rules->dictionaryPath, "/home/p/games/one/dict.bin");
    EXPECT_EQ(rules->limitBytes, 3ull << 20);
    EXPECT_TRUE(rules->isOwnFile("dict.bin"));
    EXPECT_FALSE(rules->wasRequested("never/asked.swf"));

    settings.cacheLimitMB = -5;
    EXPECT_EQ(app::MakeHousekeepingRules(settings, "/home/p/games/one/")->limitBytes, 0u);
    // Without a spid the folder is the executable's or the user's data folder: others' files live there.
    settings.spid = "";
    EXPECT_FALSE(app::MakeHousekeepingRules(settings, "/home/p/").has_value());
}

} // namespace

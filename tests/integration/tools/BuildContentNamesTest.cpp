// launcher-tool build-content refuses a resource whose name its address would not carry to the
// content server, before it writes a tree that players could never be served from.
#include "support/TempDir.h"
#include "support/TextFile.h"
#include "support/ToolRun.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testing_support::RunTool;
using testing_support::TempDir;

TEST(BuildContentNamesTest, NamesTheServiceWouldNotDeliverAreRefused) {
    struct Case {
        std::string name;
        std::string error; // empty: built
    } cases[] = {
        {"img/ok-name_1.png", ""},
        {"img/a b.png", "holds a byte its address would not carry (a blank)"},
        {"img/x#1.png", "holds a byte its address would not carry (\"#\")"},
        {"img/100%.png", "holds a byte its address would not carry (\"%\")"},
        {"img/q?.png", "holds a byte its address would not carry (\"?\")"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        testing_support::WriteText(dir / "GameLoader.dat", "loader");
        std::filesystem::create_directories(dir / "res/img");
        testing_support::WriteText(dir / "res" / c.name, "picture");
        const auto built = RunTool({"build-content", "--resources", (dir / "res").string(), "--loader",
                                    (dir / "GameLoader.dat").string(), "--out", (dir / "tree").string()});
        if (c.error.empty()) {
            EXPECT_EQ(built.exitCode, 0) << built.err;
            EXPECT_TRUE(std::filesystem::exists(dir / "tree" / c.name));
            continue;
        }
        EXPECT_EQ(built.exitCode, 1) << c.name;
        EXPECT_NE(built.err.find("\"" + c.name + "\" " + c.error), std::string::npos) << built.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "tree" / c.name)) << c.name;
    }
}

} // namespace

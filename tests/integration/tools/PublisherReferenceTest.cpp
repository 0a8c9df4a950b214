// The publisher's reference in docs/publishers.md: its settings part is what the launcher's key
// table prints, and its walkthrough runs as written, from a movie to a signed update.
#include "support/TempDir.h"
#include "support/TextFile.h"
#include "support/ToolRun.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;

std::string Source() {
    const char* source = std::getenv("LAUNCHER_SOURCE_DIR");
    return source ? source : "";
}

// The text between the line holding `from` and the next line starting with `to`.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const size_t marker = text.find(from);
    if (marker == std::string::npos)
        return {};
    const size_t start = text.find('\n', marker) + 1;
    const size_t end = text.find("\n" + to, start - 1);
    return end == std::string::npos ? std::string() : text.substr(start, end + 1 - start);
}

TEST(PublisherReferenceTest, SettingsPartIsTheKeyTables) {
    const std::string doc = ReadText(fs::path(Source()) / "docs/publishers.md");
    const auto printed = testing_support::RunTool({"settings-reference"});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(Between(doc, "<!-- settings reference:", "<!-- end of settings reference -->"), printed.out)
        << "run launcher-tool settings-reference and put its output between the markers";
    for (const char* key : {"`aesKey`", "`connectPort` | number | 0 | 0 to 65336", "`linkCount`", "`tipmsg1`",
                            "### [gamebutton1]"})
        EXPECT_NE(printed.out.find(key), std::string::npos) << key;
}

TEST(PublisherReferenceTest, WalkthroughRunsAsWritten) {
    const std::string doc = ReadText(fs::path(Source()) / "docs/publishers.md");
    const std::string script = Between(Between(doc, "<!-- walkthrough", "Copy `deploy/cdn`"), "```sh", "```");
    ASSERT_FALSE(script.empty());
    testing_support::TempDir dir;
    testing_support::WriteText(dir / "walkthrough.sh", script);
    // The smallest movie: "FWS", version 10, its length, an empty frame rectangle, rate, one
    // frame and the end tag.
    testing_support::WriteText(dir / "game.swf", std::string("FWS\x0a\x0f\0\0\0\0\0\x18\x01\0\0\0", 15));
    const std::string bin = std::getenv("LAUNCHER_BIN_DIR");
    const auto ran = testing_support::RunWithErrors(
        {"/bin/sh", "-c", "cd \"$0\" && PATH=\"$1:$PATH\" SRC=\"$2\" bash walkthrough.sh",
         dir.path().string(), bin, Source()},
        120000);
    ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("no problems found"), std::string::npos) << ran.out;
    for (const char* file : {"MyGame", "keys/update.key", "deploy/cdn/hashkey.txt", "deploy/cdn/hashdict.zip",
                             "deploy/cdn/GameLoader.dat", "deploy/cdn/img/logo.png", "deploy/update/launcher",
                             "deploy/update/launcher.sig"})
        EXPECT_TRUE(fs::exists(dir / file)) << file;
    EXPECT_EQ(ReadText(dir / "deploy/update/version.txt"), "1.1\n");
    // The update carries the version its file announces.
    const auto inspected =
        testing_support::RunTool({"inspect", (dir / "deploy/update/launcher").string(), "--json"});
    EXPECT_NE(inspected.out.find("\"version\":\"1.1\""), std::string::npos) << inspected.out;
}

} // namespace

#include "loading/UpdateScript.h"

#include "support/TempDir.h"
#include "support/TextFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;

void WriteText(const fs::path& path, const std::string& text, fs::perms perms) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
}

TEST(UpdateScript, ShellQuoteKeepsEveryCharacterLiteral) {
    EXPECT_EQ(loading::ShellQuote("a b"), "'a b'");
    EXPECT_EQ(loading::ShellQuote("it's"), "'it'\\''s'");
}

// Runs the script for real: the old executable is replaced by the download, keeps its
// permissions, and the new one starts. Paths carry blanks, quotes and shell syntax.
TEST(UpdateScript, ReplacesTheExecutableAndStartsTheNewOne) {
    testing_support::TempDir dir;
    fs::path appDir = dir.path() / "My Game's $(touch pwned)";
    fs::path localDir = appDir / "res dir";
    fs::create_directories(localDir);
    fs::path exe = appDir / "Launcher";
    fs::path marker = dir.path() / "started";
    WriteText(exe, "#!/bin/sh\necho old\n",
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::path download = localDir / "123Launcher";
    WriteText(download, "#!/bin/sh\necho \"$#\" > '" + marker.string() + "'\n",
              fs::perms::owner_read | fs::perms::owner_write);

    fs::path script = localDir / loading::kUpdateScriptName;
    WriteText(script, loading::BuildUpdateScript(exe.string(), localDir.string() + "/", download.string()),
              fs::perms::owner_all);
    ASSERT_EQ(std::system(("/bin/sh " + loading::ShellQuote(script.string())).c_str()), 0);

    EXPECT_FALSE(fs::exists(download));
    EXPECT_FALSE(fs::exists(localDir / "Launcher"));
    EXPECT_NE(ReadText(exe).find(marker.string()), std::string::npos);
    EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(ReadText(marker), "0\n"); // started without arguments
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
}

} // namespace

/*
 * Checks the launcher's log file. RedactSecrets must mask the values of secret-looking keys and
 * leave the rest of a line alone. The rotating file must land in the chosen folder, keep that
 * folder private to the user, rotate by size and keep only a fixed number of files.
 * ChooseLogFilePlace decides the folder and name, OpenRotatingLogFile opens a FILE* for them, and
 * what is written through that FILE* arrives redacted.
 */
#include "platform/RotatingLogFile.h"

#include "support/TempDir.h"
#include "support/TextFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::RedactSecrets;

// Only the value after a secret key's '=' becomes ***, ending at the next '&', space, ';', ',' or
// '<'. The last two lines, with key= followed by nothing and with an '=' that has no key, come
// back unchanged.
TEST(RotatingLogFileTest, SecretsNeverReachTheLog) {
    struct Case {
        const char* line;
        const char* logged;
    } cases[] = {
        {"GET http://g.test/start?user=7&password=hunter2&x=1",
         "GET http://g.test/start?user=7&password=***&x=1"},
        {"login pwd=abc token=T0k3n; next", "login pwd=*** token=***; next"},
        {"<flashVars>uid=3&sessionKey=s1&AccessToken=zz</flashVars>",
         "<flashVars>uid=3&sessionKey=***&AccessToken=***</flashVars>"},
        {"updateKey=MFkw... aesKey=DemoFrameKey2026", "updateKey=*** aesKey=***"},
        {"sid=9,ticket=abc", "sid=***,ticket=***"},
        {"bind port 8710, width=1000 user=7 key=", "bind port 8710, width=1000 user=7 key="},
        {"a == b, =x", "a == b, =x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RedactSecrets(c.line), c.logged) << c.line;
}

// Lines go to the file as they come; past the bound the file moves to ".1" and the older ones
// up, and only the newest files are kept. LAUNCHER_LOG names the file instead.
TEST(RotatingLogFileTest, StaysBoundedAndKeepsTheNewestLines) {
    testing_support::TempDir dir;
    const platform::LogFilePlace place =
        platform::ChooseLogFilePlace(nullptr, (dir.path() / "state").string());
    EXPECT_EQ(place.folder, (dir.path() / "state/launcher").string());
    EXPECT_EQ(place.name, "launcher.log");
    // This keeps three files with a bound of 100 bytes. A redacted line is 6 + 1 + 30 + 14 = 51
    // bytes and two lines would make 102, so each new line pushes the previous one into .1.
    FILE* log = platform::OpenRotatingLogFile(place, 3, 100);
    ASSERT_NE(log, nullptr);
    struct stat folder {};
    ASSERT_EQ(stat(place.folder.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "only the user reads the log";
    for (int n = 0; n < 10; ++n) {
        std::fprintf(log, "line %d %s password=secret\n", n, std::string(30, 'x').c_str());
        std::fflush(log);
    }
    std::fclose(log);
    const fs::path base = fs::path(place.folder) / place.name;
    // Each line is 51 bytes once redacted: one per file.
    const std::string line = " " + std::string(30, 'x') + " password=***\n";
    EXPECT_EQ(testing_support::ReadText(base), "line 9" + line);
    EXPECT_EQ(testing_support::ReadText(base.string() + ".1"), "line 8" + line);
    EXPECT_EQ(testing_support::ReadText(base.string() + ".2"), "line 7" + line);
    EXPECT_FALSE(fs::exists(base.string() + ".3"));

    const platform::LogFilePlace chosen =
        platform::ChooseLogFilePlace((dir.path() / "mine/run.log").c_str(), (dir.path() / "state").string());
    EXPECT_EQ(chosen.folder, (dir.path() / "mine").string());
    EXPECT_EQ(chosen.name, "run.log");
}

} // namespace

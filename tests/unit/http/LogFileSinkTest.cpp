#include "service/LogFileSink.h"
#include "service/support/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

TEST(LogFileSink, EnvironmentVariableAppendsTimestampedLinesWithLevels) {
    testing_support::TempDir dir;
    std::string path = dir / "launcher.log";
    std::ofstream(path) << "earlier line\n";
    unsetenv("LAUNCHER_LOG");
    EXPECT_FALSE(InstallLogSinkFromEnvironment());
    EXPECT_EQ(norlib::Log(2, "dropped"), 0);

    setenv("LAUNCHER_LOG", path.c_str(), 1);
    ASSERT_TRUE(InstallLogSinkFromEnvironment());
    norlib::Log(2, "bind port %d", 9898);
    norlib::Log(3, "%d ms", 4);
    InstallLogSink(nullptr);
    unsetenv("LAUNCHER_LOG");

    std::ifstream in(path);
    std::string first, second, third;
    std::getline(in, first);
    std::getline(in, second);
    std::getline(in, third);
    EXPECT_EQ(first, "earlier line");
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";
    EXPECT_TRUE(std::regex_match(second, std::regex(stamp + R"( \[info\] bind port 9898)"))) << second;
    EXPECT_TRUE(std::regex_match(third, std::regex(stamp + R"( \[error\] 4 ms)"))) << third;
}

} // namespace

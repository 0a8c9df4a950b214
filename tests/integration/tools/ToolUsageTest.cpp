// launcher-tool's command line: every option typed, unknown options and missing values refused with
// exit code 2 and a line on standard error (never a default used in silence), and the help of
// every command generated from the same declarations.
#include "support/TempDir.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using testing_support::RunTool;
using testing_support::TempDir;

struct UsageCase {
    std::vector<std::string> arguments;
    std::string error; // a piece of the message on standard error
};

TEST(ToolUsageTest, UsageErrorsExitWithTwoAndSayWhy) {
    TempDir dir;
    const std::string d = dir.path().string();
    const UsageCase cases[] = {
        {{}, "subcommand is required"},
        {{"frobnicate"}, "frobnicate"},
        {{"serve-demo", "--content", d, "--port", "x"}, "--port"},
        {{"serve-demo", "--content", d, "--port", "70000"}, "--port"},
        {{"serve-demo", "--content", d, "--port"}, "--port"},
        {{"serve-demo", "--port", "0"}, "--content"},
        {{"serve-resources", "--cache", d, "--remote", "http://127.0.0.1/", "--port", "0"}, "--port"},
        {{"serve-resources", "--cache", d, "--remote", "http://127.0.0.1/", "--port", "12ab"}, "--port"},
        {{"inspect", d + "/packed", "--bogus"}, "--bogus"},
        {{"inspect", d + "/packed", d + "/second"}, d + "/second"},
        {{"inspect"}, "PACKAGED"},
        {{"inspect", d + "/packed", "--resources", "3"}, "--online"},
        {{"inspect", d + "/packed", "--online", "--resources", "many"}, "--resources"},
        {{"inspect", d + "/packed", "--online", "--resources", "-1"}, "--resources"},
        {{"build-content", "--resources", d, "--loader", d + "/l"}, "--out"},
        {{"encrypt-frame", "--key", "short", "--in", "a", "--out", "b"}, "16 characters"},
        {{"encrypt-frame", "--key", "0123456789abcdef", "--in", "a", "--out", "b", "--decrypt=maybe"},
         "--decrypt"},
        {{"pack", "--exe", "a", "--exe", "b", "--config", "c", "--out", "d"}, "--exe"},
        {{"keygen"}, "--out"},
        {{"keygen", "--out", ""}, "--out"},
        {{"sign-update", "--key", "k.key"}, "--exe"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments)
            shown += " " + a;
        auto result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << shown << "\n" << result.err;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << shown << "\n" << result.err;
        EXPECT_EQ(result.out, "") << shown;
    }
}

// The commands the overview lists, each with a help of its own that names its options.
TEST(ToolUsageTest, HelpIsGeneratedForEveryCommand) {
    auto overview = RunTool({"--help"});
    ASSERT_EQ(overview.exitCode, 0) << overview.err;
    EXPECT_EQ(overview.err, "");
    std::set<std::string> listed;
    std::regex commandLine("\n  ([a-z-]+) +[a-z]");
    for (std::sregex_iterator it(overview.out.begin(), overview.out.end(), commandLine), end; it != end; ++it)
        listed.insert((*it)[1]);
    const std::set<std::string> expected{
        "build-content",   "encrypt-frame",      "inspect",    "keygen", "pack", "serve-demo",
        "serve-resources", "settings-reference", "sign-update"};
    EXPECT_EQ(listed, expected) << overview.out;

    const std::pair<std::string, std::vector<std::string>> options[] = {
        {"build-content", {"--resources", "--loader", "--out", "--suffix", "--package"}},
        {"encrypt-frame", {"--key", "--in", "--out", "--decrypt"}},
        {"inspect", {"PACKAGED", "--json", "--online", "--start", "--resources"}},
        {"keygen", {"--out"}},
        {"pack", {"--exe", "--config", "--out"}},
        {"serve-demo", {"--content", "--update", "--login", "--port"}},
        {"serve-resources", {"--cache", "--remote", "--dict", "--port", "--suffix"}},
        {"sign-update", {"--key", "--exe"}},
    };
    for (const auto& [command, names] : options) {
        auto help = RunTool({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_NE(help.out.find("Usage: launcher-tool " + command), std::string::npos) << help.out;
        for (const auto& name : names)
            EXPECT_NE(help.out.find(name), std::string::npos) << command << " " << name << "\n" << help.out;
    }
}

// A typed value is taken as given: serve-demo binds the very port it was told.
TEST(ToolUsageTest, TypedPortIsUsed) {
    TempDir dir;
    testing_support::ChildProcess probe({testing_support::BuiltProgram("launcher-tool"), "serve-demo",
                                         "--content", dir.path().string(), "--port", "0"});
    int first = probe.ReadPort();
    ASSERT_GT(first, 0);
    probe.Stop();
    testing_support::ChildProcess server({testing_support::BuiltProgram("launcher-tool"), "serve-demo",
                                          "--content", dir.path().string(),
                                          "--port=" + std::to_string(first)});
    EXPECT_EQ(server.ReadPort(), first);
}

} // namespace

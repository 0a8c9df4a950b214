// launcher-tool serve-resources as a publisher runs it: port on the first line, resources served
// and fetched, a clean end on SIGTERM.
#include "integration/filecache/FileCacheFixture.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace filecache_test;

namespace {

// launcher-tool serve-resources started with the given arguments after --port; its bound port is
// read from its first line.
class ServedTool {
public:
    // False when the tool is not built. `environment` adds NAME=VALUE entries to the test's own.
    bool Start(std::vector<std::string> args, std::vector<std::string> environment = {}) {
        const char* binDir = std::getenv("LAUNCHER_BIN_DIR");
        EXPECT_NE(binDir, nullptr);
        if (binDir == nullptr)
            return false;
        std::string tool = std::string(binDir) + "/launcher-tool";
        if (!std::filesystem::exists(tool))
            return false;
        firstPort = 33000 + getpid() % 2000;
        args.insert(args.begin(), {tool, "serve-resources", "--port", std::to_string(firstPort)});
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** entry = environ; *entry != nullptr; ++entry)
            envp.push_back(*entry);
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        EXPECT_EQ(posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string firstLine;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            firstLine += c;
        close(out[0]);
        EXPECT_EQ(firstLine.rfind("port ", 0), 0u) << firstLine;
        port = firstLine.rfind("port ", 0) == 0 ? std::stoi(firstLine.substr(5)) : 0;
        return true;
    }
    // Ends it with SIGTERM; the exit status it had, -1 when it did not end normally in time.
    int Stop() {
        kill(child, SIGTERM);
        int status = 0;
        if (!http_test::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; })) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t child = 0;
    int firstPort = 0;
    int port = 0;
};

TEST(ServeResourcesTool, ServesUntilTerminated) {
    http_test::LoopbackServer content;
    const std::string scene = Content("scene", 2000);
    content.server.Get("/cdn/scene.swf", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(scene, "application/octet-stream");
    });
    content.Start();
    testing_support::TempDir cache;
    std::string dict = std::string(1, 9) + "scene.swf";
    for (int b = 0; b < 4; ++b)
        dict += static_cast<char>(Crc(scene) >> (8 * b));
    std::ofstream(cache / "hashdict.txt", std::ios::binary) << dict;

    std::string cacheDir = (cache.path() / "files").string();
    ServedTool tool;
    if (!tool.Start(
            {"--cache", cacheDir, "--dict", cache / "hashdict.txt", "--remote", content.Url("/cdn/")}))
        GTEST_SKIP() << "launcher-tool is not built";
    ASSERT_GE(tool.port, tool.firstPort);

    testing_support::GameClient game;
    ASSERT_TRUE(game.Connect(tool.port));
    ASSERT_TRUE(game.SendHello());
    ASSERT_TRUE(game.ReadGreeting());
    for (uint32_t echo : {1u, 2u}) {
        ASSERT_TRUE(game.SendGetFile(echo, 0, 0, "t", "scene.swf"));
        auto reply = game.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 0);
        EXPECT_TRUE(reply->body == scene);
        EXPECT_TRUE(http_test::WaitUntil([&] { return std::filesystem::exists(cacheDir + "/scene.swf"); }));
    }
    game.Close();
    EXPECT_EQ(tool.Stop(), 0);
}

// Each name once, in the order of first asking, whichever connection asked, after the names the
// file already held; a name with a line break is not a line of the list. A second run, recording
// through the launcher's variable, appends only names the list lacks.
TEST(ServeResourcesTool, RecordsEachRequestedNameOnceInOrder) {
    http_test::LoopbackServer content; // answers 404 to all: failures are recorded too
    content.Start();
    testing_support::TempDir cache;
    const std::string list = cache / "opening.txt";
    std::ofstream(list, std::ios::binary) << "earlier/intro.swf\n";
    using Asked = std::vector<std::pair<int, std::string>>; // connection, name
    const Asked firstRun = {
        {0, "scene/a.swf"}, {1, "earlier/intro.swf"}, {1, "b.dat"},     {0, "bad\nname.swf"},
        {0, "scene/a.swf"}, {1, "scene/a.swf"},       {0, "c/d/e.txt"}, {1, "b.dat"}};
    const Asked secondRun = {{1, "b.dat"}, {0, "f.zip"}, {0, "scene/a.swf"}};
    for (const bool byVariable : {false, true}) {
        SCOPED_TRACE(byVariable ? "LAUNCHER_RECORD" : "--record");
        ServedTool tool;
        std::vector<std::string> args = {"--cache", cache / "files", "--remote", content.Url("/cdn/")};
        if (!byVariable)
            args.insert(args.end(), {"--record", list});
        if (!tool.Start(args, byVariable ? std::vector<std::string>{"LAUNCHER_RECORD=" + list}
                                         : std::vector<std::string>{}))
            GTEST_SKIP() << "launcher-tool is not built";
        testing_support::GameClient games[2];
        for (auto& game : games)
            ASSERT_TRUE(game.Connect(tool.port) && game.SendHello() && game.ReadGreeting());
        for (const auto& [connection, name] : byVariable ? secondRun : firstRun) {
            ASSERT_TRUE(games[connection].SendGetFile(1, 2, 3, "t", name));
            auto reply = games[connection].ReadReply();
            ASSERT_TRUE(reply) << name;
            EXPECT_EQ(reply->status, 1) << name;
        }
        EXPECT_EQ(tool.Stop(), 0);
    }
    EXPECT_EQ(ReadFile(list), "earlier/intro.swf\nscene/a.swf\nb.dat\nc/d/e.txt\nf.zip\n");
}

} // namespace

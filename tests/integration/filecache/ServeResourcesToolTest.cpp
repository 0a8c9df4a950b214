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
    // False (with a skip) when the tool is not built.
    bool Start(std::vector<std::string> args) {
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

        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        EXPECT_EQ(posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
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
// file already held; a name with a line break is not a line of the list.
TEST(ServeResourcesTool, RecordsEachRequestedNameOnceInOrder) {
    http_test::LoopbackServer content; // answers 404 to all: failures are recorded too
    content.Start();
    testing_support::TempDir cache;
    const std::string list = cache / "opening.txt";
    std::ofstream(list, std::ios::binary) << "earlier/intro.swf\n";
    ServedTool tool;
    if (!tool.Start({"--cache", cache / "files", "--remote", content.Url("/cdn/"), "--record", list}))
        GTEST_SKIP() << "launcher-tool is not built";

    testing_support::GameClient first, second;
    for (auto* game : {&first, &second})
        ASSERT_TRUE(game->Connect(tool.port) && game->SendHello() && game->ReadGreeting());
    const std::vector<std::pair<testing_support::GameClient*, std::string>> asked = {
        {&first, "scene/a.swf"}, {&second, "earlier/intro.swf"},
        {&second, "b.dat"},      {&first, "bad\nname.swf"},
        {&first, "scene/a.swf"}, {&second, "scene/a.swf"},
        {&first, "c/d/e.txt"},   {&second, "b.dat"},
    };
    for (const auto& [game, name] : asked) {
        ASSERT_TRUE(game->SendGetFile(1, 2, 3, "t", name));
        auto reply = game->ReadReply();
        ASSERT_TRUE(reply) << name;
        EXPECT_EQ(reply->status, 1) << name;
    }
    EXPECT_EQ(ReadFile(list), "earlier/intro.swf\nscene/a.swf\nb.dat\nc/d/e.txt\n");
    EXPECT_EQ(tool.Stop(), 0);
}

} // namespace

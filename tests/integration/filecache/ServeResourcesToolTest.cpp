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

TEST(ServeResourcesTool, ServesUntilTerminated) {
    const char* binDir = std::getenv("LAUNCHER_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    std::string tool = std::string(binDir) + "/launcher-tool";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "launcher-tool is not built";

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

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string cacheDir = (cache.path() / "files").string();
    std::string dictPath = cache / "hashdict.txt";
    std::string remote = content.Url("/cdn/");
    std::string port = std::to_string(33000 + getpid() % 2000);
    std::vector<const char*> argv = {tool.c_str(), "serve-resources", "--cache",  cacheDir.c_str(),
                                     "--dict",     dictPath.c_str(),  "--remote", remote.c_str(),
                                     "--port",     port.c_str(),      nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, tool.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    std::string firstLine;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        firstLine += c;
    close(out[0]);
    ASSERT_EQ(firstLine.rfind("port ", 0), 0u) << firstLine;
    int bound = std::stoi(firstLine.substr(5));
    EXPECT_GE(bound, std::stoi(port));

    testing_support::GameClient game;
    ASSERT_TRUE(game.Connect(bound));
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

    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

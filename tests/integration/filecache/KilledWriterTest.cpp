// A process killed while it writes a cache file leaves no corrupt file under the resource's name,
// and the service answers the resource correctly afterwards.
#include "integration/filecache/FileCacheFixture.h"
#include "service/WriteCacheFile.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace filecache_test;

namespace {

class KilledWriterTest : public FileCacheFixture {};

TEST_F(KilledWriterTest, NoCorruptFileIsServedAfterAKillDuringAWrite) {
    const std::string content = Content("big", 8 << 20);
    const std::string path = cache / "big/movie.swf";

    for (int round = 0; round < 3; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                std::vector<char> body(content.begin(), content.end());
                WriteCacheFile(cache.path(), "big/movie.swf", body);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        if (std::filesystem::exists(path)) {
            EXPECT_EQ(std::filesystem::file_size(path), content.size());
            EXPECT_TRUE(ReadFile(path) == Masked(content)) << "round " << round;
        }
    }

    resources = {{"big/movie.swf", content}};
    dictionary = {{"big/movie.swf", Crc(content)}};
    StartAll();
    auto reply = Get("big/movie.swf");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0);
    EXPECT_TRUE(reply->body == content);
}

} // namespace

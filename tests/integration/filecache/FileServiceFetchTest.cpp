// Resources fetched from the content server: replies, failures and the cache files they leave.
#include "integration/filecache/FileCacheFixture.h"
#include "support/LogRecorder.h"

using namespace filecache_test;

namespace {

class FileServiceFetchTest : public FileCacheFixture {};

TEST_F(FileServiceFetchTest, MissIsFetchedStoredAndThenAHit) {
    const std::string content = Content("scene", 3000);
    resources = {{"maps/scene.swf", content}};
    dictionary = {{"maps/scene.swf", Crc(content)}};
    StartAll();

    auto first = Get("maps/scene.swf");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 0);
    EXPECT_EQ(first->body, content);
    ASSERT_TRUE(WaitStored("maps/scene.swf", content));

    auto second = Get("maps/scene.swf", 5);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body, content);
    EXPECT_EQ(second->echoB, 6u);
    EXPECT_EQ(contentRequests.load(), 1);
}

TEST_F(FileServiceFetchTest, NotFoundAnswersStatusOneWithErrorBodyLengthAndAddress) {
    StartAll();
    auto reply = Get("gone/away.swf");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 1);
    EXPECT_EQ(reply->size, std::string("not here: gone/away.swf").size());
    EXPECT_EQ(reply->failedAddress, http.Url("/res/gone/away.swf"));
    EXPECT_EQ(reply->tag, "tag1");
    EXPECT_FALSE(std::filesystem::exists(cache / "gone"));
}

TEST_F(FileServiceFetchTest, ClosedConnectionGetsNoReplyButTheFileIsCached) {
    testing_support::LogRecorder log;
    const std::string content = Content("late", 1000);
    resources = {{"late.dat", content}};
    std::mutex gate;
    gate.lock();
    http.server.Get("/slow/late.dat", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> wait(gate);
        res.set_content(content, "application/octet-stream");
    });
    StartAll();
    ASSERT_TRUE(game.SendSetAddresses(cache.path().string(), http.Url("/slow/")));
    ASSERT_TRUE(game.SendGetFile(1, 2, 3, "t", "late.dat"));
    ASSERT_TRUE(http_test::WaitUntil([&] {
        for (const auto& entry : log.Entries())
            if (entry.text.rfind("gets file late.dat", 0) == 0)
                return true;
        return false;
    }));
    game.Close();
    // The service notices the close at its next pass, well before this.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    gate.unlock();
    EXPECT_TRUE(WaitStored("late.dat", content));
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.text.rfind("get file from remote", 0), std::string::npos) << entry.text;
}

} // namespace

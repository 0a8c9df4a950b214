// "Clear the cache" empties the HTTP caches of the web profiles registered by their owners (the
// browser's and the game player's), and only those.
#include "platform/qt/WebHttpCache.h"
#include "support/HttpServerThread.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A page that shows the server's picture, which the server allows to be cached for an hour.
class CachingServer {
public:
    CachingServer() {
        server_.Get(R"(/page/(\d+))", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<img src=\"/picture.png\">", "text/html");
        });
        server_.Get("/picture.png", [this](const httplib::Request&, httplib::Response& response) {
            ++pictureRequests;
            response.set_header("Cache-Control", "max-age=3600");
            response.set_content("not really a picture", "image/png");
        });
        thread_ = std::make_unique<testing_support::HttpServerThread>(server_);
    }
    QUrl Page(int number) const {
        return QUrl(QString::fromStdString(thread_->Url("/page/" + std::to_string(number))));
    }

    std::atomic<int> pictureRequests{0};

private:
    httplib::Server server_;
    std::unique_ptr<testing_support::HttpServerThread> thread_;
};

// Loads the page in its own view of the profile and waits for it.
bool Load(QWebEngineProfile& profile, const QUrl& url) {
    QWebEnginePage page(&profile);
    bool finished = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&] { finished = true; });
    page.load(url);
    return QTest::qWaitFor([&] { return finished; }, 60000);
}

TEST(WebHttpCache, ClearingEmptiesTheRegisteredProfilesOnly) {
    CachingServer server;
    // Off the record, as the launcher's own profiles: their caches live in memory.
    QWebEngineProfile registered, other;
    platform::RegisterWebHttpCache(&registered);

    int page = 0;
    for (QWebEngineProfile* profile : {&registered, &other}) {
        ASSERT_TRUE(Load(*profile, server.Page(++page)));
        ASSERT_TRUE(Load(*profile, server.Page(++page)));
    }
    ASSERT_EQ(server.pictureRequests, 2) << "each profile asked once, then used its cache";

    platform::ClearWebHttpCache();
    // The clearing runs on the engine's own thread: load until the picture is asked for again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Load(registered, server.Page(++page)) && server.pictureRequests == 3; }, 30000));
    ASSERT_TRUE(Load(other, server.Page(++page)));
    EXPECT_EQ(server.pictureRequests, 3) << "the profile nobody registered keeps its cache";
}

} // namespace

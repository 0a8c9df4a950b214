#include "SessionServerFixture.h"

#include "support/FakeClock.h"

#include <thread>

using testing_support::GameClient;

TEST_F(SessionServerTest, ClosedConnectionIsDeleted300000MsAfterItsDisconnectNotEarlier) {
    testing_support::FakeClock clock(5000);
    Start();
    auto client = Identified();
    ASSERT_TRUE(client->SendGetFile(1, 0, 0, "t", "ui/main.swf"));
    ASSERT_TRUE(client->ReadReply());
    const int id = resolver.Calls().at(0).clientId;
    ASSERT_NE(server->FindClientById(id), nullptr);

    clock.Advance(1000);
    client->Close();
    ASSERT_TRUE(Eventually([&] { return server->FindClientById(id) == nullptr; }));

    clock.Advance(299999);
    ASSERT_TRUE(WaitPasses(2));
    EXPECT_EQ(server->destroyed.load(), 0);

    clock.Advance(1);
    ASSERT_TRUE(WaitPasses(2));
    EXPECT_EQ(server->destroyed.load(), 1);
}

TEST_F(SessionServerTest, ConnectionIdsRiseByOne) {
    Start();
    auto first = Identified();
    auto second = Identified();
    ASSERT_TRUE(first->SendGetFile(1, 0, 0, "t", "x"));
    ASSERT_TRUE(first->ReadReply());
    ASSERT_TRUE(second->SendGetFile(1, 0, 0, "t", "x"));
    ASSERT_TRUE(second->ReadReply());
    const auto calls = resolver.Calls();
    EXPECT_EQ(calls.at(1).clientId, calls.at(0).clientId + 1);
}

TEST_F(SessionServerTest, ReplyQueuedFromAnotherThreadLeavesWithoutWaitingForTheCycle) {
    resolver.deferReplies = true;
    Start();
    auto client = Identified();
    ASSERT_TRUE(client->SendGetFile(42, 0, 0, "late", "ui/main.swf"));
    ASSERT_TRUE(Eventually([&] { return !resolver.Calls().empty(); }));
    ASSERT_TRUE(WaitPasses(2)); // the server is now idle, waiting with an hour's budget

    std::thread other([&] {
        CSessionClient* connection = server->FindClientById(resolver.Calls().at(0).clientId);
        ASSERT_NE(connection, nullptr);
        auto body = std::make_shared<const std::string>("abc");
        connection->SendFileReply(42, 0, 0, "late", body, body->data(), 3);
    });
    other.join();
    const auto reply = client->ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->echoA, 42u);
    EXPECT_EQ(reply->body, "abc");
}

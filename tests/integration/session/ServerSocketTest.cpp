#include "service/CSessionServer.h"
#include "support/GameClient.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

class Server : public CSessionServer {
public:
    ~Server() override { StopListening(); }
};

} // namespace

using norlib::inet::socket::CCustomSocket;

TEST(ServerSocket, PortInUseLogsTheBindFailureAndAnotherPortWorksAfterStop) {
    testing_support::LogRecorder log;
    Server first;
    first.SetName("FileSrv");
    first.SetHost("localhost");
    first.SetPort(0);
    ASSERT_TRUE(first.StartListening());
    const int taken = ntohs(first.LocalAddress().sin_port);

    Server second;
    second.SetName("FileSrv");
    second.SetHost("localhost");
    second.SetPort(taken);
    EXPECT_FALSE(second.StartListening());
    const std::string prefix = "绑定FileSrv服务器套接字到localhost:" + std::to_string(taken) + "失败 ";
    const auto entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().level, 3);
    EXPECT_EQ(entries.back().text.substr(0, prefix.size()), prefix);

    second.StopListening();
    second.SetPort(0);
    EXPECT_TRUE(second.StartListening());
    second.StopListening();
    second.StopListening(); // stopped already: nothing happens
}

TEST(ServerSocket, ProcessingStartedBeforeListeningEndsAndCanBeStartedAgain) {
    Server server;
    server.SetHost("127.0.0.1");
    server.SetPort(0);
    ASSERT_TRUE(server.StartProcessing());
    ASSERT_TRUE(server.StartListening());
    ASSERT_TRUE(server.StartProcessing());
    testing_support::GameClient client;
    ASSERT_TRUE(client.Connect(ntohs(server.LocalAddress().sin_port)));
    ASSERT_TRUE(client.SendHello());
    EXPECT_TRUE(client.ReadGreeting()) << "the connection is processed";
}

TEST(ServerSocket, ListensAgainAfterStopAndServesTheNewConnections) {
    Server server;
    server.SetHost("127.0.0.1");
    for (int round = 0; round < 2; ++round) {
        server.SetPort(0);
        ASSERT_TRUE(server.StartListening());
        ASSERT_TRUE(server.StartProcessing());
        testing_support::GameClient client;
        ASSERT_TRUE(client.Connect(ntohs(server.LocalAddress().sin_port)));
        ASSERT_TRUE(client.SendHello());
        EXPECT_TRUE(client.ReadGreeting()) << round;
        server.StopListening();
        EXPECT_TRUE(client.WaitClosed()) << "stopping closes every connection";
    }
}

// The player's socket relay against peers that misbehave: a destination that never reads, other
// users knocking, handshakes left half done. Real loopback TCP and WebSockets throughout.
#include "platform/qt/FlashSocketRelay.h"

#include "support/ForkedChild.h"
#include "support/PollUntil.h"
#include "support/SilentListener.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using platform::FlashSocketRelay;
using platform::FlashSocketRelayLimits;

namespace {

// Runs the event loop until `done` holds or `ms` have passed.
template <typename Condition> bool WaitFor(Condition done, int ms) {
    return testing_support::PollUntil(done, std::chrono::milliseconds(ms), std::chrono::milliseconds(2),
                                      [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
}

// Answers every byte with itself.
class EchoPeer {
public:
    EchoPeer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [socket] { socket->write(socket->readAll()); });
        });
    }
    uint16_t Port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
};

QString TokenPath(const FlashSocketRelay& relay) {
    return QUrl(relay.ProxyUrl()).path();
}

// The plain HTTP exchange the player page makes before its WebSocket: the ticket, or empty.
QByteArray AskTicket(const FlashSocketRelay& relay) {
    QTcpSocket asker;
    asker.connectToHost(QHostAddress::LocalHost, QUrl(relay.ProxyUrl()).port());
    asker.write("GET " + TokenPath(relay).toLatin1() + "/connect HTTP/1.1\r\nHost: relay\r\n\r\n");
    QByteArray answer;
    QObject::connect(&asker, &QTcpSocket::readyRead, [&] { answer += asker.readAll(); });
    if (!WaitFor([&] { return asker.state() == QAbstractSocket::UnconnectedState; }, 10000))
        return {};
    answer += asker.readAll();
    if (!answer.startsWith("HTTP/1.1 200"))
        return {};
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

} // namespace

TEST(FlashSocketRelay, AMovieWritingToAPeerThatNeverReadsIsCutOffAndItsTimersOutliveNothing) {
    // The connect time runs out while the cut-off destination still flushes, long after the
    // ticket's request was answered and deleted.
    FlashSocketRelayLimits limits;
    limits.connectMs = 300;
    limits.tcpBacklog = 1 << 20;
    limits.closeFlushMs = 20000;
    FlashSocketRelay relay(nullptr, limits);
    ASSERT_TRUE(relay.Listen());
    testing_support::SilentListener peer;
    ASSERT_GT(peer.port(), 0);
    relay.SetTargetPort(uint16_t(peer.port()));

    const QByteArray ticket = AskTicket(relay);
    ASSERT_FALSE(ticket.isEmpty());
    QWebSocket movie;
    bool closed = false;
    QObject::connect(&movie, &QWebSocket::disconnected, [&] { closed = true; });
    movie.open(QUrl(relay.ProxyUrl() + "?ticket=" + QString::fromLatin1(ticket)));
    ASSERT_TRUE(WaitFor([&] { return movie.state() == QAbstractSocket::ConnectedState; }, 10000));

    // Far more than the kernel's buffers on both sides and the relay's backlog hold.
    const QByteArray chunk(256 * 1024, 'x');
    for (int i = 0; i < 512 && !closed; ++i) {
        movie.sendBinaryMessage(chunk);
        WaitFor([&] { return closed || movie.bytesToWrite() == 0; }, 10000);
    }
    ASSERT_TRUE(WaitFor([&] { return closed; }, 10000))
        << "the relay cuts off a movie that overfills its peer";

    // The connect timer's time passes with the destination still closing; under the address
    // sanitizer a handler reaching the deleted request would end the test here.
    WaitFor([] { return false; }, 3 * limits.connectMs);
    EXPECT_FALSE(AskTicket(relay).isEmpty()) << "the relay goes on serving";
}

TEST(FlashSocketRelay, AConnectionOfAnotherUserIsClosedUnansweredEvenWithTheToken) {
    std::string why;
    const auto other = testing_support::SecondUser(why);
    if (!other)
        GTEST_SKIP() << why;
    FlashSocketRelay relay;
    ASSERT_TRUE(relay.Listen());
    EchoPeer echo;
    relay.SetTargetPort(echo.Port());
    const uint16_t port = uint16_t(QUrl(relay.ProxyUrl()).port());
    const QByteArray request =
        "GET " + TokenPath(relay).toLatin1() + "/connect HTTP/1.1\r\nHost: relay\r\n\r\n";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls between fork and exit. Exit 0: closed without an answer.
        if (setgid(other->gid) != 0 || setuid(other->uid) != 0)
            _exit(2);
        const int fd = testing_support::ConnectToLoopback(port);
        if (fd < 0)
            _exit(3);
        [[maybe_unused]] const ssize_t sent = send(fd, request.data(), size_t(request.size()), MSG_NOSIGNAL);
        pollfd answer{fd, POLLIN, 0};
        if (poll(&answer, 1, 10000) != 1)
            _exit(4);
        char first[16];
        _exit(recv(fd, first, sizeof first, 0) > 0 ? 5 : 0);
    }
    int status = -1;
    const bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 20000);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended && WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2-3: could not connect as the other user, 4: left open, 5: answered";
    EXPECT_FALSE(AskTicket(relay).isEmpty()) << "our own user is served";
}

TEST(FlashSocketRelay, HalfDoneHandshakesAreBoundedAndTheOldestGivesWayToTheMovie) {
    FlashSocketRelayLimits limits;
    limits.maxHandshakes = 4;
    FlashSocketRelay relay(nullptr, limits);
    ASSERT_TRUE(relay.Listen());
    EchoPeer echo;
    relay.SetTargetPort(echo.Port());

    // Ten peers each stop in the middle of their request line.
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    for (int i = 0; i < 10; ++i) {
        stalled.push_back(std::make_unique<QTcpSocket>());
        stalled.back()->connectToHost(QHostAddress::LocalHost, QUrl(relay.ProxyUrl()).port());
        stalled.back()->write("GET " + TokenPath(relay).toLatin1().left(10));
        ASSERT_TRUE(stalled.back()->waitForBytesWritten(5000));
    }
    const auto open = [&] {
        int count = 0;
        for (const auto& socket : stalled)
            count += socket->state() == QAbstractSocket::ConnectedState;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return open() == limits.maxHandshakes; }, 10000)) << open();
    EXPECT_LE(relay.PendingHandshakes(), limits.maxHandshakes);
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(stalled[size_t(i)]->state(), QAbstractSocket::ConnectedState)
            << "the oldest go first: " << i;

    // Tickets taken and never used count as well.
    for (int i = 0; i < 6; ++i)
        ASSERT_FALSE(AskTicket(relay).isEmpty());
    EXPECT_LE(relay.PendingHandshakes(), limits.maxHandshakes);

    // The movie's WebSocket still gets through and reaches its destination.
    QWebSocket movie;
    QByteArray received;
    QObject::connect(&movie, &QWebSocket::binaryMessageReceived,
                     [&](const QByteArray& data) { received += data; });
    QObject::connect(&movie, &QWebSocket::connected, [&] { movie.sendBinaryMessage("QZJH"); });
    movie.open(QUrl(relay.ProxyUrl()));
    EXPECT_TRUE(WaitFor([&] { return received == "QZJH"; }, 10000));
    EXPECT_LE(relay.PendingHandshakes(), limits.maxHandshakes);
}

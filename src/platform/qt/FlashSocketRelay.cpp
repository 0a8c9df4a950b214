#include "platform/qt/FlashSocketRelay.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace platform {

namespace {

constexpr qint64 kMaxRequestLine = 4096;
constexpr int kHandshakeMs = 10000;
constexpr int kConnectMs = 15000;
// A destination that stops reading gets this long to take what was written before the close.
constexpr int kCloseFlushMs = 30000;
// Bytes waiting for a slow side: above the first, reading from TCP pauses until the WebSocket
// has sent; above the second, a movie that keeps writing to a peer that does not read is cut off.
constexpr qint64 kTcpReadBuffer = 1 << 20;
constexpr qint64 kWebSocketBacklog = 4 << 20;
constexpr qint64 kTcpBacklog = 64 << 20;

QString RandomToken() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

// Compares without an early exit so the token cannot be guessed byte by byte from timing.
bool SameText(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    ushort difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= a[i].unicode() ^ b[i].unicode();
    return difference == 0;
}

// Closes the TCP side after what was written to it has gone out, as a closed Flash socket does.
void CloseAfterFlush(QTcpSocket* tcp) {
    QObject::connect(tcp, &QTcpSocket::disconnected, tcp, &QObject::deleteLater);
    QTimer::singleShot(kCloseFlushMs, tcp, [tcp] {
        tcp->abort();
        tcp->deleteLater();
    });
    tcp->disconnectFromHost();
}

// One WebSocket and its connected TCP socket; lives until either side closes.
void Pair(QObject* owner, QWebSocket* socket, QTcpSocket* tcp) {
    tcp->setParent(owner);
    tcp->setReadBufferSize(kTcpReadBuffer);
    const auto forward = [socket, tcp] {
        if (socket->bytesToWrite() < kWebSocketBacklog && tcp->bytesAvailable() > 0)
            socket->sendBinaryMessage(tcp->readAll());
    };
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, tcp, [socket, tcp](const QByteArray& data) {
        if (tcp->bytesToWrite() + data.size() > kTcpBacklog) {
            socket->abort();
            return;
        }
        tcp->write(data);
    });
    QObject::connect(tcp, &QTcpSocket::readyRead, socket, forward);
    QObject::connect(socket, &QWebSocket::bytesWritten, socket, forward);
    // The peer closed (or half-closed, which a Flash socket treats as closed): everything it sent
    // before goes to the movie first.
    const auto peerClosed = [socket, tcp] {
        if (tcp->bytesAvailable() > 0)
            socket->sendBinaryMessage(tcp->readAll());
        socket->close();
    };
    QObject::connect(tcp, &QTcpSocket::disconnected, socket, peerClosed);
    QObject::connect(tcp, &QTcpSocket::errorOccurred, socket, peerClosed);
    if (tcp->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(socket, peerClosed, Qt::QueuedConnection); // closed while waiting
    QObject::connect(socket, &QWebSocket::disconnected, socket, [socket, tcp] {
        tcp->disconnect(socket);
        if (tcp->state() == QAbstractSocket::ConnectedState)
            CloseAfterFlush(tcp);
        else
            tcp->deleteLater();
        socket->deleteLater();
    });
    forward();
}

} // namespace

FlashSocketRelay::FlashSocketRelay(QObject* parent)
    : QObject(parent), listener_(new QTcpServer(this)),
      server_(new QWebSocketServer(QStringLiteral("flash-relay"), QWebSocketServer::NonSecureMode, this)),
      token_(RandomToken()) {
    connect(listener_, &QTcpServer::newConnection, this, &FlashSocketRelay::OnNewConnection);
    connect(server_, &QWebSocketServer::newConnection, this, &FlashSocketRelay::OnWebSocket);
}

FlashSocketRelay::~FlashSocketRelay() = default;

bool FlashSocketRelay::Listen() {
    return listener_->isListening() || listener_->listen(QHostAddress::LocalHost, 0);
}

QString FlashSocketRelay::ProxyUrl() const {
    return QStringLiteral("ws://127.0.0.1:%1/%2").arg(listener_->serverPort()).arg(token_);
}

QString FlashSocketRelay::AddRoute(const QHostAddress& address, uint16_t port) {
    routes_.push_back({address, port});
    return ProxyUrl() + QStringLiteral("/%1").arg(routes_.size());
}

bool FlashSocketRelay::FindDestination(const QString& path, Destination* destination) const {
    const QString prefix = QLatin1Char('/') + token_;
    if (!SameText(path.left(prefix.size()), prefix))
        return false;
    const QString rest = path.mid(prefix.size());
    if (rest.isEmpty()) {
        *destination = {QHostAddress(QHostAddress::LocalHost), targetPort_};
        return targetPort_ != 0;
    }
    bool number = false;
    const qsizetype index = rest.mid(1).toLongLong(&number);
    if (!rest.startsWith(QLatin1Char('/')) || !number || index < 1 || size_t(index) > routes_.size())
        return false;
    *destination = routes_[size_t(index - 1)];
    return true;
}

void FlashSocketRelay::OnNewConnection() {
    while (QTcpSocket* client = listener_->nextPendingConnection()) {
        client->setParent(this);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { OnRequestLine(client); });
        QTimer::singleShot(kHandshakeMs, client, [client] {
            if (client->property("relayRouted").isNull())
                client->abort();
        });
    }
}

// Reads the request line without taking it, so that the WebSocket server can still answer the
// whole handshake once the destination is connected.
void FlashSocketRelay::OnRequestLine(QTcpSocket* client) {
    if (!client->canReadLine()) {
        if (client->bytesAvailable() > kMaxRequestLine)
            client->abort();
        return;
    }
    client->disconnect(this);
    client->setProperty("relayRouted", true);
    const QList<QByteArray> parts = client->peek(kMaxRequestLine).split('\n').first().trimmed().split(' ');
    const QUrl target(parts.size() == 3 && parts[0] == "GET" ? QString::fromLatin1(parts[1]) : QString());
    QString path = target.path();
    const bool connectFirst = path.endsWith(QLatin1String("/connect"));
    if (connectFirst)
        path.chop(8);
    Destination destination;
    if (!FindDestination(path, &destination)) {
        if (connectFirst)
            Answer(client, "403 Forbidden", {});
        else
            HandOver(client); // refused after the handshake, with a close code that says why
        return;
    }
    if (connectFirst) {
        Connect(client, destination, [this, client](QTcpSocket* tcp) {
            const QByteArray ticket = RandomToken().toLatin1();
            tcp->setParent(this);
            parked_.insert(ticket, tcp);
            QTimer::singleShot(kHandshakeMs, tcp, [this, ticket, tcp] {
                if (parked_.value(ticket) == tcp) {
                    parked_.remove(ticket);
                    tcp->deleteLater();
                }
            });
            Answer(client, "200 OK", ticket);
        });
        return;
    }
    const QString ticket = QUrlQuery(target).queryItemValue(QStringLiteral("ticket"));
    if (!ticket.isEmpty()) {
        // Connected before, for this WebSocket; a ticket is good once. Until the handshake is
        // done the connection lives as long as the client's.
        QPointer<QTcpSocket> tcp = parked_.take(ticket.toLatin1());
        if (tcp)
            tcp->setParent(client);
        pending_.insert(client->peerPort(), tcp);
        HandOver(client);
        return;
    }
    Connect(client, destination, [this, client](QTcpSocket* tcp) {
        pending_.insert(client->peerPort(), tcp);
        HandOver(client);
    });
}

void FlashSocketRelay::Connect(QTcpSocket* client, const Destination& destination,
                               const std::function<void(QTcpSocket*)>& connected) {
    auto* tcp = new QTcpSocket(client);
    auto failed = [this, client, tcp] {
        // No handshake: the movie's connect fails, as it would against a closed port.
        tcp->disconnect(client);
        tcp->abort();
        Answer(client, "502 Bad Gateway", {});
    };
    connect(tcp, &QTcpSocket::errorOccurred, client, failed);
    QTimer::singleShot(kConnectMs, tcp, [tcp, failed] {
        if (tcp->state() != QAbstractSocket::ConnectedState)
            failed();
    });
    connect(tcp, &QTcpSocket::connected, client, [client, tcp, connected] {
        tcp->disconnect(client);
        connected(tcp);
    });
    tcp->connectToHost(destination.address, destination.port);
}

// A plain HTTP answer to the player page (which reads it across origins), then the end.
void FlashSocketRelay::Answer(QTcpSocket* client, const QByteArray& status, const QByteArray& body) {
    client->write("HTTP/1.1 " + status +
                  "\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: text/plain\r\n" +
                  "Cache-Control: no-store\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    client->disconnectFromHost();
}

void FlashSocketRelay::HandOver(QTcpSocket* client) {
    // The WebSocket made of it owns the connection from now on.
    disconnect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    server_->handleConnection(client);
}

void FlashSocketRelay::OnWebSocket() {
    while (QWebSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        QPointer<QTcpSocket> tcp = pending_.take(socket->peerPort());
        if (!tcp) {
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            continue;
        }
        Pair(this, socket, tcp);
    }
}

} // namespace platform

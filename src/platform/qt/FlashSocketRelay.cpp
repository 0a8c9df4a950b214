#include "platform/qt/FlashSocketRelay.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace platform {

namespace {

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

// One WebSocket and its TCP connection; lives until either side closes.
void Pair(QWebSocket* socket, uint16_t port) {
    auto* tcp = new QTcpSocket(socket);
    auto* pending = new QByteArray; // bytes from the movie before TCP is connected
    QObject::connect(socket, &QObject::destroyed, [pending] { delete pending; });

    QObject::connect(socket, &QWebSocket::binaryMessageReceived, tcp, [tcp, pending](const QByteArray& data) {
        if (tcp->state() == QAbstractSocket::ConnectedState)
            tcp->write(data);
        else
            pending->append(data);
    });
    QObject::connect(tcp, &QTcpSocket::connected, tcp, [tcp, pending] {
        if (!pending->isEmpty())
            tcp->write(*pending);
        pending->clear();
    });
    QObject::connect(tcp, &QTcpSocket::readyRead, socket,
                     [tcp, socket] { socket->sendBinaryMessage(tcp->readAll()); });
    QObject::connect(tcp, &QTcpSocket::disconnected, socket, [socket] { socket->close(); });
    QObject::connect(tcp, &QTcpSocket::errorOccurred, socket, [socket] { socket->close(); });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [socket, tcp] {
        tcp->disconnect(socket);
        tcp->abort();
        socket->deleteLater();
    });
    tcp->connectToHost(QHostAddress::LocalHost, port);
}

} // namespace

FlashSocketRelay::FlashSocketRelay(QObject* parent)
    : QObject(parent),
      server_(new QWebSocketServer(QStringLiteral("flash-relay"), QWebSocketServer::NonSecureMode, this)),
      token_(RandomToken()) {
    connect(server_, &QWebSocketServer::newConnection, this, &FlashSocketRelay::OnNewConnection);
}

FlashSocketRelay::~FlashSocketRelay() = default;

bool FlashSocketRelay::Listen() {
    return server_->isListening() || server_->listen(QHostAddress::LocalHost, 0);
}

QString FlashSocketRelay::ProxyUrl() const {
    return QStringLiteral("ws://127.0.0.1:%1/%2").arg(server_->serverPort()).arg(token_);
}

void FlashSocketRelay::OnNewConnection() {
    while (QWebSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        const QString path = socket->requestUrl().path();
        if (targetPort_ == 0 || !SameText(path, QLatin1Char('/') + token_)) {
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            continue;
        }
        Pair(socket, targetPort_);
    }
}

} // namespace platform

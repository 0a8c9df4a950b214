#pragma once
// Carries the movie's TCP sockets: Ruffle cannot open TCP from a page, so it opens a WebSocket
// to this relay (its socketProxy setting) and the relay opens one TCP connection per WebSocket.
// Only WebSockets that present the per-run token in their path are accepted. The relay reaches
// the target port on loopback (the resource service) and the routes added for the preview,
// nothing else.
//
// It behaves as a Flash socket: a connection stands before the movie hears of it (a refused one
// fails the movie's connect), bytes pass unchanged in order, and a close on either side reaches
// the other after every byte sent before it. The player reports a socket connected as soon as its
// WebSocket exists, so the page first asks "GET <proxy path>/connect" (plain HTTP): the relay
// connects, answers 200 with a ticket or 502, and the WebSocket then names the ticket
// ("?ticket="). A WebSocket without a ticket is connected before its handshake completes.

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace platform {

class FlashSocketRelay : public QObject {
    Q_OBJECT
public:
    explicit FlashSocketRelay(QObject* parent = nullptr);
    ~FlashSocketRelay() override;

    // Listens on 127.0.0.1 at a free port. False when no port could be had.
    bool Listen();
    // ws://127.0.0.1:PORT/TOKEN, the address the player is told to use for the target port.
    QString ProxyUrl() const;

    void SetTargetPort(uint16_t port) { targetPort_ = port; }
    uint16_t TargetPort() const { return targetPort_; }

    // A further destination; returns the address the player is told to use for it.
    QString AddRoute(const QHostAddress& address, uint16_t port);

private:
    struct Destination {
        QHostAddress address;
        uint16_t port = 0;
    };
    void OnNewConnection();
    void OnRequestLine(QTcpSocket* client);
    void Connect(QTcpSocket* client, const Destination& destination,
                 const std::function<void(QTcpSocket*)>& connected);
    void Answer(QTcpSocket* client, const QByteArray& status, const QByteArray& body);
    bool FindDestination(const QString& path, Destination* destination) const;
    void HandOver(QTcpSocket* client);
    void OnWebSocket();

    QTcpServer* listener_;
    QWebSocketServer* server_;
    QString token_;
    uint16_t targetPort_ = 0;
    std::vector<Destination> routes_;
    // Destinations connected for handshakes in progress, by the client's port.
    QHash<quint16, QPointer<QTcpSocket>> pending_;
    // Destinations connected ahead of their WebSocket, by ticket.
    QHash<QByteArray, QPointer<QTcpSocket>> parked_;
};

} // namespace platform

#pragma once
// Carries the movie's TCP sockets: Ruffle cannot open TCP from a page, so it opens a WebSocket
// to this relay (its socketProxy setting) and the relay opens one TCP connection per WebSocket.
// Only WebSockets that present the per-run token in their path are accepted. The relay reaches
// the target port on loopback (the resource service) and the routes added for the preview,
// nothing else.
//
// It behaves as a Flash socket: the WebSocket handshake completes only once the TCP connection
// stands (a refused connection fails the movie's connect), bytes pass unchanged in order, and a
// close on either side reaches the other after every byte sent before it.

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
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
};

} // namespace platform

#pragma once
// Carries the movie's TCP sockets: Ruffle cannot open TCP from a page, so it opens a WebSocket
// to this relay (its socketProxy setting) and the relay opens one loopback TCP connection per
// WebSocket to the resource service. Only WebSockets that present the per-run token in their
// path are accepted, and the only destination is the target port.

#include <QObject>
#include <QString>

#include <cstdint>

class QWebSocketServer;

namespace platform {

class FlashSocketRelay : public QObject {
    Q_OBJECT
public:
    explicit FlashSocketRelay(QObject* parent = nullptr);
    ~FlashSocketRelay() override;

    // Listens on 127.0.0.1 at a free port. False when no port could be had.
    bool Listen();
    // ws://127.0.0.1:PORT/TOKEN, the address the player is told to use.
    QString ProxyUrl() const;

    void SetTargetPort(uint16_t port) { targetPort_ = port; }
    uint16_t TargetPort() const { return targetPort_; }

private:
    void OnNewConnection();

    QWebSocketServer* server_;
    QString token_;
    uint16_t targetPort_ = 0;
};

} // namespace platform

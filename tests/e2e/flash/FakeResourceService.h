#pragma once
// A stand-in for the launcher's loopback resource service, speaking its session protocol:
// "QZJH" hello, "ZHZX" greeting, then framed get-file commands answered with file replies from
// a map (status 1 for paths it does not have). Runs on the Qt event loop of the test.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace flash_test {

class FakeResourceService {
public:
    explicit FakeResourceService(QMap<QString, QByteArray> files) : files_(std::move(files)) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    Serve(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    uint16_t Port() const { return server_.serverPort(); }

    int connections = 0;
    QList<QByteArray> hellos;
    QStringList requestedPaths;

private:
    void Serve(QTcpSocket* socket, QByteArray& in) {
        if (!socket->property("identified").toBool()) {
            if (in.size() < 4)
                return;
            hellos.append(in.left(4));
            if (in.left(4) != "QZJH") {
                socket->close();
                return;
            }
            socket->setProperty("identified", true);
            in.remove(0, 4);
            socket->write("ZHZX");
        }
        while (in.size() >= 8) {
            const quint32 length = qFromLittleEndian<quint32>(in.constData() + 4);
            if (qFromLittleEndian<quint32>(in.constData()) != 0xCCEECCFF || length == 0 || length > 65536) {
                socket->close();
                return;
            }
            if (quint32(in.size() - 8) < length)
                return;
            const QByteArray body = in.mid(8, length);
            in.remove(0, 8 + length);
            if (body[0] == 2)
                ReplyFile(socket, body);
        }
    }

    static QByteArray StringField(const QByteArray& text) {
        QByteArray out(2, '\0');
        qToLittleEndian<quint16>(quint16(text.size()), out.data());
        return out + text + '\0';
    }

    static QByteArray U32(quint32 value) {
        QByteArray out(4, '\0');
        qToLittleEndian(value, out.data());
        return out;
    }

    void ReplyFile(QTcpSocket* socket, const QByteArray& body) {
        // command, echo A, B, C, tag, path
        qsizetype at = 13;
        auto readString = [&] {
            const quint16 n = qFromLittleEndian<quint16>(body.constData() + at);
            const QByteArray text = body.mid(at + 2, n);
            at += 2 + n + 1;
            return text;
        };
        const QByteArray tag = readString();
        const QString path = QString::fromUtf8(readString());
        requestedPaths.append(path);

        QByteArray reply = body.mid(0, 13) + StringField(tag);
        const auto file = files_.find(path);
        if (file != files_.end())
            reply += char(0) + U32(quint32(file->size())) + *file;
        else
            reply += char(1) + U32(0) + StringField("http://127.0.0.1/cdn/" + path.toUtf8());
        socket->write(U32(0xCCEECCFF) + U32(quint32(reply.size())) + reply);
    }

    QTcpServer server_;
    QMap<QString, QByteArray> files_;
};

} // namespace flash_test

#pragma once
// The object the player page reaches through QWebChannel (as "flash"): the page reports that it
// is ready and passes on the movie's ExternalInterface calls, fscommands and traces and the player's errors.

#include <QJsonArray>
#include <QObject>
#include <QString>

#include <functional>

namespace platform {

class FlashChannelBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::function<void()> onPageReady;
    std::function<void(const QString& name, const QJsonArray& arguments)> onCall;
    std::function<void(const QString& command, const QString& arguments)> onFSCommand;
    std::function<void(const QString& text)> onTrace;
    std::function<void(const QString& message)> onPlayerError;

public slots:
    void pageReady();
    void call(const QString& name, const QJsonArray& arguments);
    void fsCommand(const QString& command, const QString& arguments);
    void trace(const QString& text);
    void playerError(const QString& message);
};

} // namespace platform

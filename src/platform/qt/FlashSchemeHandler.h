#pragma once
// Serves the player page, Ruffle's files, the font and the current movie of one control from
// memory under launcherflash://player/.

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

namespace platform {

class FlashSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // The movie is served at MovieUrl(); a new movie gets a new serial so no cached copy
    // of an earlier one is reused.
    void SetMovie(const QByteArray& movie);
    QString MovieUrl() const;
    // Where the movie set next will be served.
    QString NextMovieUrl() const;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    static QString PageUrl();

private:
    QByteArray movie_;
    int movieSerial_ = 0;
};

} // namespace platform

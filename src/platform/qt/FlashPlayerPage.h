#pragma once
// The web page that hosts the player: it stays on the player page (a movie's navigation or new
// window goes nowhere) and passes the page's errors to the log.

#include <QWebEnginePage>

namespace platform {

class FlashPlayerPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
};

} // namespace platform

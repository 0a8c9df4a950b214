/*
 * Overrides two page hooks: navigation is filtered to the player page, and the page's errors go to
 * the log.
 */
#include "platform/qt/FlashPlayerPage.h"

#include "platform/qt/FlashSchemeHandler.h"

#include <QDebug>
#include <QUrl>

namespace platform {

// Subframes load freely; the main frame may only load PageUrl.
bool FlashPlayerPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    return !isMainFrame || url == QUrl(FlashSchemeHandler::PageUrl());
}

void FlashPlayerPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                               int line, const QString& source) {
    if (level == ErrorMessageLevel)
        qWarning().noquote() << "flash player:" << message << source << line;
}

} // namespace platform

#include "platform/qt/ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

bool ShellOpen(const std::string& address) {
    const QString text = QString::fromStdString(address);
    QUrl url;
    if (text.startsWith('/')) {
        if (!QFileInfo::exists(text))
            return false;
        url = QUrl::fromLocalFile(text);
    } else {
        url = QUrl(text, QUrl::TolerantMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return false;
    }
    // Without desktop services (the offscreen platform, a bare X session) the freedesktop
    // opener still does what they would have done.
    return QDesktopServices::openUrl(url) ||
           QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace platform

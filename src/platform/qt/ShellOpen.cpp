#include "platform/qt/ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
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
    return QDesktopServices::openUrl(url);
}

} // namespace platform

#include "platform/qt/WebHttpCache.h"

#include <QWebEngineProfile>

namespace platform {

void ClearWebHttpCache() {
    if (QWebEngineProfile* profile = QWebEngineProfile::defaultProfile())
        profile->clearHttpCache();
}

} // namespace platform

#pragma once
// Qt's own texts (standard buttons, dialogs) in the user's language, so a box with our Chinese
// question does not offer "OK / Cancel". The translations come from the system's Qt translation
// files (qt6-translations-l10n).

#include <QLocale>

namespace platform {

// Installs Qt's translation for the locale on the application, when the system has one; true
// then. Lives as long as the application.
bool InstallQtTranslations(const QLocale& locale = QLocale());

} // namespace platform

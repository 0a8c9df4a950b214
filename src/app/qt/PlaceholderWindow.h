#pragma once
// A plain dialog with a title and one line of text, standing in for a window that this build
// does not carry yet.

#include "app/WindowFactory.h"

#include <QString>

namespace app {

class PlaceholderWindow : public IModalWindow {
public:
    PlaceholderWindow(QString title, QString text, const char* logName);
    int RunModal() override;

private:
    QString m_title;
    QString m_text;
    const char* m_logName;
};

} // namespace app

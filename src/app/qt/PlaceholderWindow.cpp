#include "app/qt/PlaceholderWindow.h"

#include "app/qt/WindowShownLog.h"
#include "platform/Process.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

PlaceholderWindow::PlaceholderWindow(QString title, QString text, const char* logName)
    : m_title(std::move(title)), m_text(std::move(text)), m_logName(logName) {}

int PlaceholderWindow::RunModal() {
    if (platform::QuitRequested())
        return QDialog::Rejected;
    QDialog dialog;
    dialog.setWindowTitle(m_title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(m_text, &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    LogWhenShown(dialog, m_logName);
    return dialog.exec();
}

} // namespace app

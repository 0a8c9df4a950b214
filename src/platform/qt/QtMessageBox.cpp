/*
 * Maps a MessageRequest onto a QMessageBox with at most two standard buttons, runs it modally, and
 * maps the clicked button back to a MessageResult.
 */
#include "platform/qt/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

MessageResult QtMessageBox::Show(const MessageRequest& request) {
    // Ok alone, unless the request names two buttons.
    QMessageBox::StandardButton first = QMessageBox::Ok, second = QMessageBox::NoButton;
    switch (request.buttons) {
    case MessageButtons::Ok:
        break;
    case MessageButtons::OkCancel:
        second = QMessageBox::Cancel;
        break;
    case MessageButtons::YesNo:
        first = QMessageBox::Yes;
        second = QMessageBox::No;
        break;
    }
    // An open modal dialog owns the box ahead of the active window, so the box stacks above that
    // dialog.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), first | second, owner);
    // The second button is the default only when asked for and present; an OK-only box ignores
    // defaultIsSecond.
    box.setDefaultButton(request.defaultIsSecond && second != QMessageBox::NoButton ? second : first);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MessageResult::Ok;
    case QMessageBox::Cancel:
        return MessageResult::Cancel;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    default:
        // Closed another way: an OK box still answers OK, a two-button box with its second.
        if (request.buttons == MessageButtons::Ok)
            return MessageResult::Ok;
        return request.buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Cancel;
    }
}

} // namespace platform

#include "launcher/qt/CLauncherTranslucentDlg.h"

#include "launcher/ILauncherHost.h"
#include "launcher/LauncherLinks.h"
#include "launcher/qt/CLauncherStandardDlg.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>

CLauncherTranslucentDlg::CLauncherTranslucentDlg(launcher::ILauncherHost& host, QImage faceImage,
                                                 QWidget* parent)
    : CAlphaFaceDialog(std::move(faceImage), parent), m_host(host) {
    // The application's main window: an ordinary window with its own taskbar entry, not a dialog
    // that a window manager may keep off the taskbar or bind to another window.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
}

CKeyColorDialog* CLauncherTranslucentDlg::CreateControlDialog() {
    auto* companion = new CLauncherStandardDlg(m_host, this);
    companion->SetOwnerDialog(this);
    return companion;
}

void CLauncherTranslucentDlg::setVisible(bool visible) {
    // Started in the tray: the window exists but stays off the screen until the tray icon is
    // clicked.
    if (visible && m_host.IsAutorun())
        setAttribute(Qt::WA_DontShowOnScreen, true);
    CAlphaFaceDialog::setVisible(visible);
}

int CLauncherTranslucentDlg::RunModal() {
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    // Minimised once it exists: a window manager takes the request for a mapped window.
    if (m_startMinimised)
        showMinimized();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    return result();
}

// The window manager's close (Alt+F4, a taskbar's close item) is the window's own close button,
// question included.
void CLauncherTranslucentDlg::closeEvent(QCloseEvent* event) {
    auto* companion = static_cast<CLauncherStandardDlg*>(GetControlDialog());
    if (event->spontaneous() && companion && isVisible()) {
        event->ignore();
        companion->OnCommand(launcher::kCloseCommand);
        return;
    }
    CAlphaFaceDialog::closeEvent(event);
}

void CLauncherTranslucentDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape neither accept nor cancel the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
        return;
    CAlphaFaceDialog::keyPressEvent(event);
}

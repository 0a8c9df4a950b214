#include "launcher/qt/CLauncherTranslucentDlg.h"

#include "launcher/ILauncherHost.h"
#include "launcher/qt/CLauncherStandardDlg.h"

#include <QEventLoop>
#include <QKeyEvent>

CLauncherTranslucentDlg::CLauncherTranslucentDlg(launcher::ILauncherHost& host, QImage faceImage,
                                                 QWidget* parent)
    : CAlphaFaceDialog(std::move(faceImage), parent), m_host(host) {
    setWindowFlag(Qt::WindowMinimizeButtonHint);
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
    setWindowModality(Qt::ApplicationModal);
    show();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    return result();
}

void CLauncherTranslucentDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape neither accept nor cancel the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
        return;
    CAlphaFaceDialog::keyPressEvent(event);
}

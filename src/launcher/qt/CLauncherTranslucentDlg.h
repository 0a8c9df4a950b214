#pragma once
// The launcher window's face: the package picture "config/main1.png" with its per-pixel alpha.
// It owns the taskbar entry; its companion (CLauncherStandardDlg) carries the controls.

#include "skin/qt/CAlphaFaceDialog.h"

namespace launcher {
class ILauncherHost;
}

class CLauncherTranslucentDlg : public CAlphaFaceDialog {
    Q_OBJECT
public:
    CLauncherTranslucentDlg(launcher::ILauncherHost& host, QImage faceImage, QWidget* parent);

    void setVisible(bool visible) override;
    // Runs the window until it ends; the result is QDialog::Accepted or Rejected. Unlike exec(),
    // the window may stay hidden in the tray meanwhile.
    int RunModal();
    // The run shows the window minimised to the taskbar.
    void SetStartMinimised(bool minimised) { m_startMinimised = minimised; }

protected:
    CKeyColorDialog* CreateControlDialog() override;
    void OnInitLayeredContent() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    launcher::ILauncherHost& m_host;
    bool m_startMinimised = false;
};

#pragma once
// The launcher window's companion: it lies on the translucent face and carries the link buttons
// and the HTML areas with the publisher's login page, paints the login text until the first page
// has loaded, keeps the key rules, owns the tray icon of a start in the tray, and hands a
// game-start navigation to the application.

#include "skin/qt/CKeyColorDialog.h"

#include <QFont>
#include <QPointer>

#include <vector>

class CSkinButton;
class CWebBrowserEx;
class QMenu;
class QSystemTrayIcon;

namespace launcher {
class ILauncherHost;
}

class CLauncherStandardDlg : public CKeyColorDialog {
    Q_OBJECT
public:
    static constexpr skin::ColorRef kKeyColor = 0x00FF00; // RGB(0, 255, 0)

    CLauncherStandardDlg(launcher::ILauncherHost& host, QWidget* parent);
    ~CLauncherStandardDlg() override;

    void ReleaseContent() override;
    void setVisible(bool visible) override;

    const std::vector<CSkinButton*>& LinkButtons() const { return m_linkButtons; }
    const std::vector<CWebBrowserEx*>& HtmlAreas() const { return m_htmlAreas; }
    QSystemTrayIcon* TrayIcon() const { return m_trayIcon; }
    QMenu* TrayMenu() const { return m_trayMenu; }
    bool PageShown() const { return m_pageShown; }

    void OnCommand(int commandId);
    // Left click or double click on the tray icon: the window comes out of the tray.
    void OnTrayActivated();

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter& painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool BuildLinks();
    void OnDocumentComplete(const QString& address);
    void OnBeforeNavigate2(const QString& address, bool* cancel);
    void StartGame(const std::string& startAddress);
    void Reload();
    void AddTrayIcon();
    void DeleteTrayIcon();
    bool IsOwnKeyTarget(QObject* watched) const;

    launcher::ILauncherHost& m_host;
    std::vector<CSkinButton*> m_linkButtons;
    std::vector<CWebBrowserEx*> m_htmlAreas;
    int m_documentCount = 0;
    bool m_pageShown = false;
    bool m_filteringKeys = false;
    QFont m_loginFont;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
};

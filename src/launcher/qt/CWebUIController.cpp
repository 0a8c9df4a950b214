#include "launcher/qt/CWebUIController.h"

#include "launcher/qt/CWebBrowser.h"

#include <QWebEngineSettings>

bool CWebUIController::AttachBrowser(CWebBrowser* browser) {
    m_browser = browser;
    if (!browser)
        return false;
    // The page settings hold for every document the page loads.
    browser->setContextMenuPolicy(Qt::NoContextMenu);
    browser->page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, m_scrollBars);
    if (!m_3dBorder)
        browser->setStyleSheet("border: none;");
    return true;
}

#pragma once
// An HTML area that carries its own look controller.

#include "launcher/qt/CWebBrowser.h"
#include "launcher/qt/CWebUIController.h"

class CWebBrowserEx : public CWebBrowser {
    Q_OBJECT
public:
    // Removes the border, the context menu and, unless kept, the scroll bars. False when the
    // control has not been created.
    bool InstallUIController(bool keepScrollBars);
    const CWebUIController& UIController() const { return m_controller; }

private:
    CWebUIController m_controller;
};

#include "launcher/qt/CWebBrowserEx.h"

bool CWebBrowserEx::InstallUIController(bool keepScrollBars) {
    if (!page())
        return false;
    m_controller.Set3DBorder(false);
    if (!keepScrollBars)
        m_controller.SetScrollBars(false);
    return m_controller.AttachBrowser(this);
}

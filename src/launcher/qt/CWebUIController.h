#pragma once
// Applies the launcher's look to the pages of an HTML area: no border, no context menu, and on
// request no scroll bars.

class CWebBrowser;

class CWebUIController {
public:
    void Set3DBorder(bool border) { m_3dBorder = border; }
    void SetScrollBars(bool scrollBars) { m_scrollBars = scrollBars; }
    bool Get3DBorder() const { return m_3dBorder; }
    bool GetScrollBars() const { return m_scrollBars; }

    // Applies the choices to the browser and to every document it loads from now on; null
    // detaches. Returns whether a browser is attached.
    bool AttachBrowser(CWebBrowser* browser);

private:
    CWebBrowser* m_browser = nullptr;
    bool m_3dBorder = true;
    bool m_scrollBars = true;
};

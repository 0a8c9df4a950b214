#pragma once
// CWebBrowser: the HTML area, a web view whose page reports where it is about to go
// (BeforeNavigate2) and when a document has finished loading (DocumentComplete). With Silent set
// the page shows no dialogs of its own (alerts, confirmations, prompts, file choosers). Pages get
// no object of the launcher to script and cannot open new windows.

#include <QWebEngineView>

#include <string>

class CWebBrowserPage;

class CWebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    // The scheme of the packaged game-start address ("client://loadgame|..."). Registered with the
    // engine at load time so that its navigations reach BeforeNavigate2 instead of being refused.
    static constexpr char kClientScheme[] = "client";

    CWebBrowser();
    ~CWebBrowser() override;

    // Creates the control as a child of `parent` with the given geometry; hidden unless visible.
    bool Create(const QString& windowName, bool visible, const QRect& rect, QWidget* parent, int controlId);
    int ControlId() const { return m_controlId; }

    void Navigate(const std::string& address);
    void SetSilent(bool silent);
    bool GetSilent() const;

signals:
    // Before the main frame goes to `address`; set *cancel to keep it where it is.
    void BeforeNavigate2(const QString& address, bool* cancel);
    void DocumentComplete(const QString& address);

private:
    CWebBrowserPage* m_page;
    int m_controlId = 0;
};

#include "launcher/qt/CWebBrowser.h"

#include "platform/qt/WebHttpCache.h"
#include "service/support/Log.h"

#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace {

// The engine only accepts schemes registered before the application object exists, so this runs
// while the program loads.
bool RegisterClientScheme() {
    if (!QWebEngineUrlScheme::schemeByName(CWebBrowser::kClientScheme).name().isEmpty())
        return true;
    QWebEngineUrlScheme scheme(CWebBrowser::kClientScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}
[[maybe_unused]] const bool kClientSchemeRegistered = RegisterClientScheme();

// The addresses of the client scheme are requests to the launcher, not documents: a navigation
// that gets this far (not a game start) loads nothing.
class ClientSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

QWebEngineProfile* BrowserProfile() {
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    if (!profile->urlSchemeHandler(CWebBrowser::kClientScheme)) {
        profile->installUrlSchemeHandler(CWebBrowser::kClientScheme, new ClientSchemeHandler(profile));
        platform::RegisterWebHttpCache(profile);
    }
    return profile;
}

// The address the page navigates to. The engine hands addresses over as QUrl, which refuses the
// game-start form "client://loadgame|http://..." ('|' and a second "//" in the authority) and
// keeps only its pieces; the address is put together again from them, the refused authority
// coming from the parser's report.
QString NavigationAddress(const QUrl& url) {
    if (url.isValid())
        return url.toString(QUrl::FullyEncoded);
    static const QRegularExpression kRefusedPart(QStringLiteral("source was \"([^\"]*)\""));
    const QRegularExpressionMatch refused = kRefusedPart.match(url.errorString());
    if (!refused.hasMatch() || url.scheme().isEmpty())
        return QString();
    QString address =
        url.scheme() + QStringLiteral("://") + QUrl::fromPercentEncoding(refused.captured(1).toUtf8());
    const QString path = url.path(QUrl::FullyEncoded);
    // An authority followed by "//" ended in the colon of a nested address ("...|http://").
    if (path.startsWith(QStringLiteral("//")))
        address += QLatin1Char(':');
    address += path;
    if (url.hasQuery())
        address += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    if (url.hasFragment())
        address += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
    return address;
}

} // namespace

class CWebBrowserPage : public QWebEnginePage {
public:
    CWebBrowserPage(CWebBrowser* browser) : QWebEnginePage(BrowserProfile(), browser), m_browser(browser) {}

    bool silent = false;

protected:
    // Every frame's navigations are reported, as the page may start the game from a frame.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        bool cancel = false;
        emit m_browser->BeforeNavigate2(NavigationAddress(url), &cancel);
        return !cancel;
    }
    void javaScriptAlert(const QUrl& origin, const QString& text) override {
        if (!silent)
            QWebEnginePage::javaScriptAlert(origin, text);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override {
        return silent ? false : QWebEnginePage::javaScriptConfirm(origin, text);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value,
                          QString* result) override {
        return silent ? false : QWebEnginePage::javaScriptPrompt(origin, text, value, result);
    }
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override {
        return silent ? QStringList() : QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
    }
    // No pop-ups and no new windows: a link aimed at another window goes nowhere.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    CWebBrowser* m_browser;
};

CWebBrowser::CWebBrowser() : m_page(new CWebBrowserPage(this)) {
    setPage(m_page);
    // The document completes either way (an error page is a document too); the log tells which.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok)
            norlib::Log(norlib::LogLevelError, "page did not load: %s",
                        m_page->url().toString().toUtf8().constData());
        emit DocumentComplete(m_page->url().toString());
    });
}

CWebBrowser::~CWebBrowser() {
    // The page goes before the view it belongs to.
    setPage(nullptr);
    delete m_page;
}

bool CWebBrowser::Create(const QString& windowName, bool visible, const QRect& rect, QWidget* parent,
                         int controlId) {
    m_controlId = controlId;
    setParent(parent);
    setWindowTitle(windowName);
    setGeometry(rect);
    setVisible(visible);
    return true;
}

void CWebBrowser::Navigate(const std::string& address) {
    load(QUrl(QString::fromStdString(address)));
}

void CWebBrowser::SetSilent(bool silent) {
    m_page->silent = silent;
}

bool CWebBrowser::GetSilent() const {
    return m_page->silent;
}

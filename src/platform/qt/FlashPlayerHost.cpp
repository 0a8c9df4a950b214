#include "platform/qt/FlashPlayerHost.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

#include <cstdlib>
#include <unistd.h>

namespace platform {

namespace {

// The web engine's own switches for the launcher's pages, after any the user set. The audio
// service runs inside the launcher process, and no unsandboxed zygote waits for helpers that are
// all in-process already (network, audio, GPU) or started directly: two helper processes less.
constexpr char kEngineFlags[] = "--disable-features=AudioServiceOutOfProcess --no-unsandboxed-zygote";

} // namespace

void PrepareFlashPlayerHost() {
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains(kEngineFlags))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? flags : flags + ' ') + kEngineFlags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    if (QWebEngineUrlScheme::schemeByName(kFlashScheme).name().isEmpty()) {
        QWebEngineUrlScheme scheme(kFlashScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // Ruffle's ExternalInterface compiles its calls with `new Function`, so the page must be
        // free of a content security policy; secure and CORS-enabled for its wasm fetch.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                        QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

} // namespace platform

#include "app/qt/QtLoadingWindow.h"

#include "app/LauncherApp.h"
#include "app/qt/WindowShownLog.h"
#include "launcher/LauncherLinks.h"
#include "loading/qt/UpdateDlgView.h"
#include "platform/Process.h"
#include "service/support/Log.h"
#include "skin/qt/CSkinProgressBar.h"

namespace app {

QtLoadingWindow::QtLoadingWindow(LauncherApp& app)
    : m_view(std::make_unique<loading::UpdateDlgView>(app, app.Config())) {
    // Named after the game, as the launcher window is, not after the program's file.
    m_view->setWindowTitle(QString::fromStdString(launcher::LauncherTitle(app.Settings())));
    LogWhenShown(*m_view, "loading");
}

QtLoadingWindow::~QtLoadingWindow() = default;

int QtLoadingWindow::RunModal() {
    if (platform::QuitRequested())
        return QDialog::Rejected;
    int result = m_view->exec();
    const CSkinProgressBar* bar = m_view->ProgressBar();
    norlib::Log(norlib::LogLevelInfo, "loading window closed, bar at %d", bar ? bar->GetModel().Pos() : -1);
    return result;
}

void QtLoadingWindow::WhenFirstPainted(std::function<void()> action) {
    app::WhenFirstPainted(*m_view, std::move(action));
}

void QtLoadingWindow::SetGameAddress(const std::string& address) {
    m_view->Logic().SetGameAddress(address);
}

// Completions run on the main thread while the loading runs (as they arrive, and at its timer);
// later ones (from the service's thread) find the logic inactive and touch nothing of the window.
void QtLoadingWindow::OnDownload(int kind, bool success, const uint8_t* body, size_t length,
                                 const std::string& address, const loading::FailureCause& cause) {
    m_view->Logic().OnDownload(kind, success, body, length, address, cause);
}

} // namespace app

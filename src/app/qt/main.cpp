// The launcher executable: the application core on Qt Widgets.
#include "app/LauncherApp.h"
#include "app/qt/QtWindowFactory.h"
#include "loading/UpdateScript.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"
#include "platform/qt/FlashPlayerHost.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/WindowScreenshots.h"
#include "service/LogFileSink.h"

#include <QApplication>

namespace {

// Ends every window that runs modally: every running event loop ends, and loops started later
// (windows, message boxes) return at once. The windows' own close handling does not run, so no
// question is asked on the way out. The request may come from the service's thread, so the work
// is done on the main thread.
void EndAllWindows() {
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char* argv[]) {
    // Before any thread starts: takes the bundle's path out of the environment.
    platform::BundlePath();
    platform::PrepareFlashPlayerHost();
    // Qt takes its own options (such as -platform) out of argv here.
    QApplication application(argc, argv);
    InstallLogSinkFromEnvironment();
    // Unattended runs (the demo under Xvfb) keep a picture of every window they pass through.
    if (qEnvironmentVariableIsSet("LAUNCHER_SCREENSHOTS"))
        platform::InstallWindowScreenshots(qEnvironmentVariable("LAUNCHER_SCREENSHOTS"));
    platform::QtMessageBox messageBox;
    platform::SetMessageBox(&messageBox);
    platform::SetQuitHandler(EndAllWindows);

    app::StartupEnvironment environment;
    environment.executablePath = platform::ExecutablePath();
    environment.arguments.assign(argv + 1, argv + argc);
    environment.desktopFolder = platform::DesktopFolder();
    environment.dataHome = platform::DataHome();
    // Only this run skips the check: a launcher it starts later looks for updates again.
    environment.skipUpdateCheck = qEnvironmentVariableIsSet(loading::kSkipUpdateVariable);
    qunsetenv(loading::kSkipUpdateVariable);

    int exitCode = 0;
    {
        app::QtWindowFactory windows;
        app::LauncherApp launcher(windows);
        launcher.InitInstance(environment);
        exitCode = launcher.ExitInstance();
    }
    platform::SetQuitHandler(nullptr);
    platform::SetMessageBox(nullptr);
    return exitCode;
}

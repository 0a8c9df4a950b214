#include "app/qt/StartupFacts.h"

#include "platform/UserFolders.h"
#include "service/support/Log.h"

#include <QGuiApplication>
#include <QtGlobal>
#include <sys/utsname.h>

namespace app {

void LogStartupFacts() {
    utsname system{};
    uname(&system);
    const QByteArray display =
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? qgetenv("WAYLAND_DISPLAY") : qgetenv("DISPLAY");
    norlib::Log(norlib::LogLevelInfo, "launcher %s started; Qt %s on %s %s %s; display %s %s; sandbox %s",
                platform::ExecutablePath().c_str(), qVersion(), system.sysname, system.release,
                system.machine, QGuiApplication::platformName().toUtf8().constData(), display.constData(),
                qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ? "off" : "on");
}

} // namespace app

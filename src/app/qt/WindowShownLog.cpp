#include "app/qt/WindowShownLog.h"

#include "service/support/Log.h"

#include <QEvent>
#include <QWidget>

#include <string>

namespace app {

namespace {

class ShownWatcher : public QObject {
public:
    ShownWatcher(QWidget& window, const char* name) : QObject(&window), m_name(name) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_logged) {
            m_logged = true;
            norlib::Log(norlib::LogLevelInfo, "%s window shown", m_name.c_str());
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    std::string m_name;
    bool m_logged = false;
};

} // namespace

void LogWhenShown(QWidget& window, const char* name) {
    new ShownWatcher(window, name);
}

} // namespace app

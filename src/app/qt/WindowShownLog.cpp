#include "app/qt/WindowShownLog.h"

#include "service/support/Log.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <string>
#include <utility>

namespace app {

namespace {

// Runs its action as the window's first paint begins.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget& window, std::function<void()> action)
        : QObject(&window), m_action(std::move(action)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_action) {
            watched->removeEventFilter(this);
            std::exchange(m_action, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void LogWhenShown(QWidget& window, const char* name) {
    new FirstPaintWatcher(window, [text = std::string(name)] {
        norlib::Log(norlib::LogLevelInfo, "%s window shown", text.c_str());
    });
}

void WhenFirstPainted(QWidget& window, std::function<void()> action) {
    // Queued behind the paint, so the window is drawn (and on the screen) before the action runs.
    new FirstPaintWatcher(window,
                          [&window, action = std::move(action)] { QTimer::singleShot(0, &window, action); });
}

} // namespace app

#include "platform/qt/WindowScreenshots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

constexpr int kRepictureMs = 500;

class ScreenshotFilter : public QObject {
public:
    ScreenshotFilter(const QString& folder, int delayMs, QObject* parent)
        : QObject(parent), folder_(folder), delayMs_(delayMs) {
        QDir().mkpath(folder_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only a shown object is looked at: other events also reach objects half built or half
        // destroyed, which must not be cast.
        if (event->type() != QEvent::Show)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // A window over a visible owner is in the owner's picture.
        if (widget && widget->isWindow() && !widget->testAttribute(Qt::WA_DontShowOnScreen) &&
            widget->windowType() != Qt::ToolTip && widget->windowType() != Qt::Popup &&
            !(widget->parentWidget() && widget->parentWidget()->isVisible()))
            Follow(widget);
        return false;
    }

private:
    // Pictures the window into one file until the delay has passed or the window is gone; a
    // page that finishes loading in it (or in a window it owns) starts the delay again.
    void Follow(QWidget* widget) {
        QPointer<QWidget> window(widget);
        const QString name = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(folder_).arg(++count_, 2, 10, QLatin1Char('0')).arg(name);
        auto* timer = new QTimer(this);
        auto age = std::make_shared<QElapsedTimer>();
        age->start();
        connect(timer, &QTimer::timeout, this, [this, window, file, timer, age] {
            if (!window) {
                timer->deleteLater();
                return;
            }
            if (window->isVisible() && !window->testAttribute(Qt::WA_DontShowOnScreen))
                Save(*window, file);
            if (!window->isVisible() || age->elapsed() >= delayMs_)
                timer->stop();
        });
        for (QWebEngineView* view : widget->findChildren<QWebEngineView*>()) {
            connect(view, &QWebEngineView::loadFinished, timer, [window, timer, age] {
                if (window && window->isVisible()) {
                    age->restart();
                    timer->start();
                }
            });
        }
        timer->start(std::min(kRepictureMs, std::max(delayMs_, 1)));
    }

    // What the screen shows of the window (web pages and movies included, and the windows it
    // owns over it); where there is no real screen to read (offscreen: no masks, no alpha), the
    // window and the visible windows it owns drawn by themselves.
    static void Save(QWidget& window, const QString& file) {
        const QRect area = window.geometry();
        QPixmap picture;
        QScreen* screen = window.screen();
        if (screen && QGuiApplication::platformName() != QLatin1String("offscreen"))
            picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        if (picture.isNull()) {
            picture = window.grab();
            QPainter painter(&picture);
            for (QWidget* owned : window.findChildren<QWidget*>()) {
                if (owned->isWindow() && owned->isVisible() && !owned->testAttribute(Qt::WA_DontShowOnScreen))
                    painter.drawPixmap(owned->geometry().topLeft() - area.topLeft(), owned->grab());
            }
        }
        picture.save(file);
    }

    QString folder_;
    int delayMs_;
    int count_ = 0;
};

} // namespace

QObject* InstallWindowScreenshots(const QString& folder, int delayMs) {
    auto* filter = new ScreenshotFilter(folder, delayMs, qApp);
    qApp->installEventFilter(filter);
    return filter;
}

} // namespace platform

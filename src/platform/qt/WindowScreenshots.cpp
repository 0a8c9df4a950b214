#include "platform/qt/WindowScreenshots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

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
    // Pictures the window into one file until the delay has passed or the window is gone.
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
            if (window && window->isVisible() && !window->testAttribute(Qt::WA_DontShowOnScreen))
                Save(*window, file);
            if (!window || !window->isVisible() || age->elapsed() >= delayMs_)
                timer->deleteLater();
        });
        timer->start(std::min(kRepictureMs, std::max(delayMs_, 1)));
    }

    // The window with the visible windows it owns drawn over it.
    static void Save(QWidget& window, const QString& file) {
        QPixmap picture = window.grab();
        {
            QPainter painter(&picture);
            for (QWidget* owned : window.findChildren<QWidget*>()) {
                if (owned->isWindow() && owned->isVisible() && !owned->testAttribute(Qt::WA_DontShowOnScreen))
                    painter.drawPixmap(owned->geometry().topLeft() - window.geometry().topLeft(),
                                       owned->grab());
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

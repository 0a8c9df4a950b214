#include "platform/qt/WindowScreenshots.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {

class ScreenshotFilter : public QObject {
public:
    ScreenshotFilter(const QString& folder, int delayMs, QObject* parent)
        : QObject(parent), folder_(folder), delayMs_(delayMs) {
        QDir().mkpath(folder_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow() &&
            !widget->testAttribute(Qt::WA_DontShowOnScreen) && widget->windowType() != Qt::ToolTip &&
            widget->windowType() != Qt::Popup) {
            QPointer<QWidget> window(widget);
            QTimer::singleShot(delayMs_, this, [this, window] {
                if (window && window->isVisible())
                    Save(window);
            });
        }
        return false;
    }

private:
    void Save(QWidget* window) {
        QString name = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                      : window->objectName();
        QString file =
            QStringLiteral("%1/%2-%3.png").arg(folder_).arg(++count_, 2, 10, QLatin1Char('0')).arg(name);
        window->grab().save(file);
    }

    QString folder_;
    int delayMs_;
    int count_ = 0;
};

} // namespace

void InstallWindowScreenshots(const QString& folder, int delayMs) {
    qApp->installEventFilter(new ScreenshotFilter(folder, delayMs, qApp));
}

} // namespace platform

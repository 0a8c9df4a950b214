#include "platform/qt/WindowScreenshots.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>

#include <memory>

namespace platform {

namespace {

// From a page's load to its picture: time for the engine to draw it.
constexpr int kPageSettleMs = 300;

bool IsPage(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("file") || scheme == QLatin1String("data");
}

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
            SaveLater(widget, delayMs_);
            WatchPages(widget);
        }
        return false;
    }

private:
    void SaveLater(QWidget* widget, int delayMs) {
        QPointer<QWidget> window(widget);
        QTimer::singleShot(delayMs, this, [this, window] {
            if (window && window->isVisible())
                Save(window);
        });
    }

    // The first page each view of the window loads (past the blank one) gets a picture.
    void WatchPages(QWidget* widget) {
        QPointer<QWidget> window(widget);
        for (QWebEngineView* view : widget->findChildren<QWebEngineView*>()) {
            QPointer<QWebEngineView> watched(view);
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(view, &QWebEngineView::loadFinished, this,
                                  [this, watched, window, connection](bool ok) {
                                      if (!ok || !watched || !window || !IsPage(watched->url()))
                                          return;
                                      disconnect(*connection);
                                      SaveLater(window, kPageSettleMs);
                                  });
        }
    }

    // The outermost visible window of the chain, with the windows it owns drawn over it.
    void Save(QWidget* window) {
        QWidget* top = window;
        while (top->parentWidget() && top->parentWidget()->isVisible())
            top = top->parentWidget()->window();
        QPixmap picture = top->grab();
        {
            QPainter painter(&picture);
            for (QWidget* owned : top->findChildren<QWidget*>()) {
                if (owned->isWindow() && owned->isVisible() && !owned->testAttribute(Qt::WA_DontShowOnScreen))
                    painter.drawPixmap(owned->geometry().topLeft() - top->geometry().topLeft(),
                                       owned->grab());
            }
        }
        QString name = top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className())
                                                   : top->objectName();
        QString file =
            QStringLiteral("%1/%2-%3.png").arg(folder_).arg(++count_, 2, 10, QLatin1Char('0')).arg(name);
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

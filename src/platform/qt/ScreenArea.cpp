/*
 * Returns the primary screen or a window's work area, using kFallbackScreen when Qt reports no
 * screen.
 */
#include "platform/qt/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

namespace {

const QRect kFallbackScreen(0, 0, 1024, 768);

} // namespace

QRect PrimaryScreenGeometry() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : kFallbackScreen;
}

QRect AvailableScreenArea(const QWidget* window) {
    // A window with no screen falls back to the primary screen.
    const QScreen* where = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return where ? where->availableGeometry() : kFallbackScreen;
}

} // namespace platform

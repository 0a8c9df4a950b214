#pragma once
// The screen areas windows are placed in, with one fallback (1024 x 768 at the origin) for a
// session that has no screen.

#include <QRect>

class QWidget;

namespace platform {

// The whole primary screen.
QRect PrimaryScreenGeometry();

// The work area (without panels) of the window's screen, or of the primary screen when the
// window is null or not on one.
QRect AvailableScreenArea(const QWidget* window);

} // namespace platform

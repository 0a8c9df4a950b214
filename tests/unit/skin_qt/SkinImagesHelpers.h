#pragma once
// Small pictures and pixel probes for the widget tests.

#include <QColor>
#include <QImage>
#include <QWidget>

namespace skin_test {

inline QImage Solid(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

inline QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

inline QColor PixelAt(QWidget& widget, int x, int y) {
    return Grab(widget).pixelColor(x, y);
}

// Whether some pixel of the area has exactly this colour.
inline bool AreaHasColor(const QImage& image, const QRect& area, QColor color) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

} // namespace skin_test

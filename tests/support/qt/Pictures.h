#pragma once
// Pictures for widget tests: solid images, their PNG bytes as a package holds them, and probes of
// what a widget painted.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

inline QImage Solid(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

inline QByteArray PngData(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline std::vector<std::uint8_t> PngBytes(const QImage& image) {
    const QByteArray bytes = PngData(image);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

inline std::string PngText(const QImage& image) {
    return PngData(image).toStdString();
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

} // namespace testing_support

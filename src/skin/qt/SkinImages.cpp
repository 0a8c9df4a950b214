/*
 * Converts between the colour value type and Qt colours, and turns images into regions. The
 * pixel-run helpers scan an image view into runs, and RegionOfRuns packs those runs into the
 * banded rectangles QRegion needs. ApplyWindowShape sets such a region as a window's mask and
 * input shape, KeyedOut clears a key colour, and TileImage repeats a picture over a rectangle.
 */
#include "skin/qt/SkinImages.h"

#include "skin/PixelRuns.h"
#include "skin/Tiles.h"

#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace skin {

namespace {

tagPixelView ViewOf(const QImage& image) {
    return {reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(), image.height(),
            int(image.bytesPerLine() / 4)};
}

// Runs come bottom-up; QRegion wants y-x sorted bands, with equal neighbouring rows merged.
QRegion RegionOfRuns(const std::vector<tagPixelRun>& runs) {
    std::vector<QRect> rects;
    rects.reserve(runs.size());
    std::size_t bandStart = 0; // first rectangle of the current band
    auto end = runs.rend();
    for (auto row = runs.rbegin(); row != end;) {
        auto rowEnd = row;
        while (rowEnd != end && rowEnd->y == row->y)
            ++rowEnd;
        const std::size_t count = std::size_t(rowEnd - row);
        // A row joins the current band only if it lies directly below it and has the same runs.
        // For example, a single run at x 2 of width 5 on rows 7 and 8 becomes one rectangle of
        // height 2.
        bool merge =
            !rects.empty() && rects.size() - bandStart == count && rects.back().bottom() + 1 == row->y;
        for (std::size_t i = 0; merge && i < count; ++i) {
            // row[count-1-i] is the i-th run from the left, matching the band's left-to-right
            // order.
            const tagPixelRun& run = row[std::ptrdiff_t(count - 1 - i)];
            merge = rects[bandStart + i].left() == run.x && rects[bandStart + i].width() == run.width;
        }
        if (merge) {
            for (std::size_t i = bandStart; i < rects.size(); ++i)
                rects[i].setBottom(row->y);
        } else {
            bandStart = rects.size();
            // Within a row the runs are stored left to right, so reversed iteration turned them around.
            for (std::size_t i = count; i-- > 0;)
                rects.emplace_back(row[std::ptrdiff_t(i)].x, row->y, row[std::ptrdiff_t(i)].width, 1);
        }
        row = rowEnd;
    }
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

} // namespace

QColor ToQColor(ColorRef color) {
    return QColor(QRgb(ColorRefToRgb(color)));
}

ColorRef ToColorRef(const QColor& color) {
    return MakeColorRef(color.red(), color.green(), color.blue());
}

QRegion MaskRegion(const QImage& mask, ColorRef key) {
    // Converting to RGB32 makes every pixel one uint32 that the run scan can read.
    const QImage pixels = mask.convertToFormat(QImage::Format_RGB32);
    return RegionOfRuns(RegionFromMask(ViewOf(pixels), ColorRefToRgb(key)));
}

QRegion OpaqueRegion(const QImage& image, std::uint32_t minAlpha) {
    // The alpha test reads premultiplied pixels, whatever the source format.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return RegionOfRuns(OpaqueRuns(ViewOf(pixels), minAlpha));
}

QImage KeyedOut(const QImage& image, ColorRef key) {
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < keyed.height(); ++y)
        KeyOutColor(reinterpret_cast<std::uint32_t*>(keyed.scanLine(y)), std::size_t(keyed.width()),
                    ColorRefToRgb(key));
    return keyed;
}

bool ApplyWindowShape(QWidget& window, const QRegion& shape) {
    if (QWindow* handle = window.windowHandle()) {
        // The input flag is changed only when it differs from what the shape needs: transparent
        // for input exactly when the shape is empty.
        if (handle->flags().testFlag(Qt::WindowTransparentForInput) != shape.isEmpty())
            handle->setFlag(Qt::WindowTransparentForInput, shape.isEmpty());
    }
    // When the shape equals the current mask, the mask is left untouched and false is returned, so
    // callers repaint only after a real change.
    if ((shape ^ window.mask()).isEmpty())
        return false;
    // An empty shape clears the mask instead of setting an empty one.
    if (shape.isEmpty())
        window.clearMask();
    else
        window.setMask(shape);
    return true;
}

void TileImage(QPainter& painter, const QRect& area, const QImage& tile) {
    // Tiles are counted along each side, and the clip cuts off whatever the last row and column
    // reach past the area.
    const int columns = TileCount(area.width(), tile.width());
    const int rows = TileCount(area.height(), tile.height());
    // Save and restore keep the caller's clip intact.
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            painter.drawImage(area.left() + column * tile.width(), area.top() + row * tile.height(), tile);
    }
    painter.restore();
}

} // namespace skin

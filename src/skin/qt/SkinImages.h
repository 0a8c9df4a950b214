#pragma once
// Qt glue of the skinning arithmetic: colours, regions from pixel runs, colour keys and tiles.

#include "skin/ColorRef.h"
#include "skin/PixelRuns.h"

#include <QColor>
#include <QImage>
#include <QRegion>

class QPainter;
class QWidget;

namespace skin {

QColor ToQColor(ColorRef color);
ColorRef ToColorRef(const QColor& color);

// The window region of a mask picture: every pixel not of the key colour.
QRegion MaskRegion(const QImage& mask, ColorRef key);
// Where an image's alpha is at least minAlpha (by default: where it is not fully transparent).
QRegion OpaqueRegion(const QImage& image, std::uint32_t minAlpha = 1);
// A premultiplied copy of the image in which the opaque pixels of the key colour are transparent.
QImage KeyedOut(const QImage& image, ColorRef key);

// Shapes a top-level window: only the region is seen and takes the pointer; with an empty region
// the pointer passes through the whole window. Returns whether the shape changed.
bool ApplyWindowShape(QWidget& window, const QRegion& shape);

// Repeats the tile at its natural size from the area's top-left corner, row by row; the last
// column and row are cut at the area's edges.
void TileImage(QPainter& painter, const QRect& area, const QImage& tile);

} // namespace skin

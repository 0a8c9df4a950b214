/*
 * Paints a progress bar from a tiled fill picture, while a progress model holds the range, step
 * and position. Each change to the model is copied into the base QProgressBar, so the plain
 * painting used without a picture shows the same value. Painting draws an optional frame, works
 * out the inner rectangle and the filled part for the model's percentage, tiles the picture into
 * that part and writes the percentage on top.
 */
#include "skin/qt/CSkinProgressBar.h"

#include "skin/qt/SkinImages.h"

#include <QPainter>

namespace {

QRect ToQRect(const skin::tagRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

CSkinProgressBar::CSkinProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    SyncControl();
}

int CSkinProgressBar::SetFillBitmap(std::optional<QImage> bitmap, bool repaint) {
    // The old picture is dropped first, so a refused picture leaves the bar with none and the
    // plain painting takes over.
    m_fill = QImage();
    if (bitmap) {
        // A null image, or one without width or height, is refused with 1.
        if (bitmap->isNull() || bitmap->width() <= 0 || bitmap->height() <= 0)
            return 1;
        m_fill = std::move(*bitmap);
    }
    if (repaint)
        update();
    return 0;
}

void CSkinProgressBar::SetBarRange(int lower, int upper) {
    m_model.SetRange(lower, upper);
    SyncControl();
}

void CSkinProgressBar::SetBarStep(int step) {
    // The step changes only the model. The control is updated when StepBar runs.
    m_model.SetStep(step);
}

void CSkinProgressBar::SetBarPos(int position) {
    m_model.SetPos(position);
    SyncControl();
}

void CSkinProgressBar::StepBar() {
    m_model.StepBar();
    SyncControl();
}

void CSkinProgressBar::SetBkColor(skin::ColorRef color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, skin::ToQColor(color));
    p.setColor(QPalette::Base, skin::ToQColor(color));
    setPalette(p);
    // Auto-fill makes the widget paint its Window colour behind itself before paintEvent runs.
    setAutoFillBackground(true);
    update();
}

void CSkinProgressBar::SetBorder(bool border) {
    m_border = border;
    update();
}

// The plain control keeps the same range and position, so both paintings agree.
void CSkinProgressBar::SyncControl() {
    setRange(m_model.Lower(), m_model.Upper());
    setValue(m_model.Pos());
    update();
}

void CSkinProgressBar::paintEvent(QPaintEvent* event) {
    // Without a fill picture the base class paints everything.
    if (m_fill.isNull())
        return QProgressBar::paintEvent(event);

    QPainter painter(this);
    const skin::tagRect client{0, 0, width(), height()};
    if (m_border) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // Width-1 and height-1 keep the one-pixel frame inside the widget.
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
    const skin::tagRect inner = skin::BarInnerRect(client, m_border);
    const int percent = m_model.Percent();
    const skin::tagRect part = skin::FilledPart(inner, percent, orientation() == Qt::Vertical);
    if (!part.IsEmpty() && !inner.IsEmpty()) {
        // Tiles start at the top-left corner of an off-screen picture whatever the direction; the
        // filled part shows that picture's top-left area.
        QImage offscreen(inner.Width(), inner.Height(), QImage::Format_ARGB32_Premultiplied);
        // The buffer starts transparent, so only tiled pixels are drawn onto the bar.
        offscreen.fill(Qt::transparent);
        {
            QPainter tiles(&offscreen);
            skin::TileImage(tiles, QRect(0, 0, part.Width(), part.Height()), m_fill);
        }
        // Only the part-sized top-left area of the buffer is copied. For an 80-pixel-wide part,
        // the first 80 pixels of tiles appear there.
        painter.drawImage(ToQRect(part).topLeft(), offscreen, QRect(0, 0, part.Width(), part.Height()));
    }
    if (m_showPercent) {
        painter.setPen(skin::ToQColor(m_percentColor));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                         QString::fromStdString(skin::PercentText(percent)));
    }
}

/*
 * Draws a button from per-state pictures and passes mouse, Space key and focus-loss events to a
 * button state object, whose returned reaction Apply carries out. A reaction can uncheck the
 * group, open the link address, redraw and emit clicked. Unchecking the group posts an event to
 * the other group members among the parent's children, and each member handles it through its own
 * state object. Painting asks a drawing plan which face, edge, focus frame and caption to draw,
 * then draws the chosen picture tiled, stretched, cropped or cut by the mask.
 */
#include "skin/qt/CSkinButton.h"

#include "platform/qt/ShellOpen.h"
#include "skin/DialogGroup.h"
#include "skin/LinkAddress.h"
#include "skin/PixelRuns.h"
#include "skin/qt/SkinImages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include <vector>

namespace {

// Magenta marks the outside of a mask picture, so MaskRegion leaves those pixels out of the
// button's shape.
constexpr skin::ColorRef kMaskKey = skin::MakeColorRef(255, 0, 255);

// Builds the QRect from width and height, so a left of 2 and a width of 10 give a QRect whose
// right() is 11.
QRect ToQRect(const skin::tagRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

// The state's button kind comes from the style bits, and the caption colour starts as the
// palette's button text colour.
CSkinButton::CSkinButton(const QString& caption, std::uint32_t style, const QRect& rect, QWidget* parent,
                         int commandId)
    : QWidget(parent), m_commandId(commandId), m_style(style), m_state(ButtonKindFromStyle(style)),
      m_caption(caption), m_labelColor(skin::ToColorRef(palette().color(QPalette::ButtonText))) {
    setGeometry(rect);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Each blink timer tick replaces the caption with the text the blink object returns for that
    // tick.
    connect(&m_blinkTimer, &QTimer::timeout, this,
            [this] { SetCaption(QString::fromStdString(m_blink.OnTimer())); });
}

CSkinButton::~CSkinButton() = default;

void CSkinButton::SetFaceBitmaps(const QImage& normal, const QImage& down, const QImage& over,
                                 const QImage& disabled, const QImage& focus, const QImage& mask,
                                 int drawMode, int border, int focusMargin) {
    m_normal = normal;
    m_down = down;
    m_over = over;
    // A missing disabled face falls back to the normal one, so a disabled button still has a
    // picture.
    m_disabled = disabled.isNull() ? normal : disabled;
    m_focus = focus;
    m_mask = mask;
    // The raw draw mode, border and focus margin are normalised once here, and painting reads only
    // m_options.
    m_options = skin::NormalizeFaceOptions(drawMode, border, focusMargin);
    if (!m_mask.isNull()) {
        const QRegion region = skin::MaskRegion(m_mask, kMaskKey);
        // An empty region is not applied, so a mask with no inside pixels leaves the current shape
        // as it is.
        if (!region.isEmpty())
            setMask(region);
        // In normal draw mode the button takes the mask's size, so mask pixels and widget pixels
        // line up one to one.
        if (m_options.drawMode == skin::FaceDrawMode::Normal)
            resize(m_mask.size());
    }
    update();
}

void CSkinButton::SetLinkUrl(const std::string& url) {
    m_linkUrl = skin::LinkAddressFromSetting(url);
}

// The previous colour is returned so a caller can put it back later.
skin::ColorRef CSkinButton::SetLabelColor(skin::ColorRef color) {
    const skin::ColorRef previous = m_labelColor;
    m_labelColor = color;
    update();
    return previous;
}

void CSkinButton::SetTipText(const QString& text) {
    setToolTip(text);
}

void CSkinButton::SetFlashing(bool flashing) {
    // The current caption is handed to the blink object, and a caption comes back only when one is
    // to be restored; only then is it shown.
    if (auto restored = m_blink.SetFlashing(flashing, m_caption.toStdString()))
        SetCaption(QString::fromStdString(*restored));
}

void CSkinButton::SetCheck(bool checked) {
    // The state decides the reaction, which may include unchecking the group, a redraw or a click.
    Apply(m_state.SetCheck(checked));
}

void CSkinButton::SetCaption(const QString& caption) {
    m_caption = caption;
    update();
}

// The steps run in a fixed order: group uncheck, link, redraw, clicked. The uncheck events are
// only posted, so the other members change after this returns, even after slots connected to
// clicked have run.
void CSkinButton::Apply(const tagButtonReaction& reaction) {
    if (reaction.uncheckGroup)
        UncheckGroup();
    // Without an address nothing is opened, even when the reaction asks for it.
    if (reaction.openLink && !m_linkUrl.empty())
        platform::ShellOpen(m_linkUrl); // a failed open is not the button's concern
    if (reaction.redraw)
        update();
    if (reaction.click)
        emit clicked(m_commandId);
}

// Posts the uncheck message to the rest of this button's group among its siblings.
void CSkinButton::UncheckGroup() {
    // A button without a parent has no siblings and so no group.
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    std::vector<QWidget*> siblings;
    std::vector<skin::tagGroupMember> members;
    std::size_t self = 0;
    // Collects the parent's non-window child widgets in child order. For each it records whether
    // it starts a group (a CSkinButton with kButtonStyleGroup) and whether it is shown and
    // enabled. self becomes this button's index among them.
    for (QObject* object : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->isWindow())
            continue;
        if (widget == this)
            self = siblings.size();
        auto* button = qobject_cast<CSkinButton*>(widget);
        members.push_back({button && (button->m_style & kButtonStyleGroup) != 0,
                           !widget->isHidden() && widget->isEnabled()});
        siblings.push_back(widget);
    }
    // DialogGroupWalk chooses the member indices that get the uncheck. Each gets its own posted
    // event, which it handles later in its event().
    for (std::size_t i : skin::DialogGroupWalk(members, self))
        QCoreApplication::postEvent(siblings[i], new QEvent(kUncheckEvent));
}

bool CSkinButton::event(QEvent* event) {
    // The posted uncheck event is consumed here and never reaches QWidget::event.
    if (event->type() == kUncheckEvent) {
        Apply(m_state.OnUncheck());
        return true;
    }
    return QWidget::event(event);
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
    // Only the left button drives the state, and other buttons get the default handling.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Passes whether an address is set, so the state can include opening it in the reaction.
    Apply(m_state.OnLeftButtonDown(!m_linkUrl.empty()));
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The release counts as inside only if the pointer is still within the button's rectangle at
    // that moment.
    Apply(m_state.OnLeftButtonUp(rect().contains(event->position().toPoint())));
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking is on, so moves arrive without a pressed button too, and each one tells the
    // state whether the pointer is inside.
    Apply(m_state.OnMouseMove(rect().contains(event->position().toPoint())));
    QWidget::mouseMoveEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
    // Only a hovering button has anything to update when the pointer leaves.
    if (m_state.Hovering())
        Apply(m_state.OnMouseLeave());
    QWidget::leaveEvent(event);
}

void CSkinButton::keyPressEvent(QKeyEvent* event) {
    // Auto-repeated Space presses are ignored, so holding the key gives one press and one release.
    // Other keys get the default handling.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat())
        return QWidget::keyPressEvent(event);
    Apply(m_state.OnSpaceDown());
}

void CSkinButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || event->isAutoRepeat())
        return QWidget::keyReleaseEvent(event);
    Apply(m_state.OnSpaceUp());
}

void CSkinButton::focusOutEvent(QFocusEvent* event) {
    // Only a pending mouse press or a pushed button is reported to the state on focus loss.
    if (m_state.MouseDown() || m_state.Pushed())
        Apply(m_state.OnKillFocus());
    QWidget::focusOutEvent(event);
}

// Fill has no picture, so it returns a shared null image, which PaintFace draws as nothing.
const QImage& CSkinButton::Face(skin::ButtonFace face) const {
    static const QImage none;
    switch (face) {
    case skin::ButtonFace::Normal:
        return m_normal;
    case skin::ButtonFace::Down:
        return m_down;
    case skin::ButtonFace::Over:
        return m_over;
    case skin::ButtonFace::Disabled:
        return m_disabled;
    case skin::ButtonFace::Focus:
        return m_focus;
    case skin::ButtonFace::Fill:
        break;
    }
    return none;
}

void CSkinButton::PaintFace(QPainter& painter, const QImage& face, const QRect& rect) const {
    // Tile mode repeats the face from the rectangle's top-left corner across the whole rectangle.
    if (m_options.drawMode == skin::FaceDrawMode::Tile) {
        if (!face.isNull())
            skin::TileImage(painter, rect, face);
        return;
    }
    if (face.isNull())
        return;
    const bool stretch = m_options.drawMode == skin::FaceDrawMode::Stretch;
    if (!m_mask.isNull()) {
        // Face and mask at the rectangle's size, the face cleared where the mask is white.
        QImage masked = (stretch ? face.scaled(rect.size()) : face.copy(0, 0, rect.width(), rect.height()))
                            .convertToFormat(QImage::Format_ARGB32);
        // Face and mask go through the same scaling or cropping, so their pixels match one to one.
        // Copying past an image's edge fills that area with zeros. Both are 32-bit ARGB, so each
        // scan line can be read as an array of uint32.
        const QImage mask =
            (stretch ? m_mask.scaled(rect.size()) : m_mask.copy(0, 0, rect.width(), rect.height()))
                .convertToFormat(QImage::Format_ARGB32);
        // ApplyFaceMask works on one row at a time, using the matching scan lines of face and
        // mask.
        for (int y = 0; y < masked.height(); ++y)
            skin::ApplyFaceMask(reinterpret_cast<std::uint32_t*>(masked.scanLine(y)),
                                reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y)),
                                std::size_t(masked.width()));
        painter.drawImage(rect.topLeft(), masked);
    } else if (stretch) {
        // Stretch without a mask scales the whole face into the rectangle.
        painter.drawImage(rect, face);
    } else {
        // Normal mode draws the face at its own size, clipped to the rectangle's width and height.
        painter.drawImage(rect.topLeft(), face, QRect(0, 0, rect.width(), rect.height()));
    }
}

void CSkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Captions use the application's menu font rather than the widget's own font.
    painter.setFont(QApplication::font("QMenu"));

    // The look collects the state and which faces exist. PlanButtonDrawing turns it into what to
    // draw, so choosing the face stays apart from drawing it.
    skin::tagButtonLook look;
    look.item = {0, 0, width(), height()};
    look.disabled = !isEnabled();
    look.selected = m_state.Pushed();
    look.focused = hasFocus();
    look.checked = m_state.Checked();
    look.hovering = m_state.Hovering();
    look.hasNormal = !m_normal.isNull();
    look.hasDown = !m_down.isNull();
    look.hasOver = !m_over.isNull();
    look.hasDisabled = !m_disabled.isNull();
    look.hasFocus = !m_focus.isNull();
    look.options = m_options;
    const skin::tagButtonDrawPlan plan = skin::PlanButtonDrawing(look);

    // Fill means no picture is used, and the palette's button colour is painted instead.
    if (plan.face == skin::ButtonFace::Fill)
        painter.fillRect(rect(), palette().color(QPalette::Button));
    else
        PaintFace(painter, Face(plan.face), rect());
    // The planned edge is drawn as a panel, sunken or raised.
    if (plan.edge != skin::ButtonEdge::None)
        qDrawWinPanel(&painter, rect(), palette(), plan.edge == skin::ButtonEdge::Sunken);
    // The focus frame is drawn by the current style at the area the plan gives.
    if (plan.focusRect) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = ToQRect(plan.focusArea);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }

    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // A disabled caption is drawn twice: first in the light colour at the planned place, then in
    // the disabled text colour offset by -1 in both directions, which gives an embossed look.
    if (plan.disabledCaption) {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(ToQRect(plan.caption), flags, m_caption);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(ToQRect(plan.caption.Offset(-1, -1)), flags, m_caption);
    } else {
        // Otherwise the caption uses the colour set by SetLabelColor.
        painter.setPen(skin::ToQColor(m_labelColor));
        painter.drawText(ToQRect(plan.caption), flags, m_caption);
    }
}

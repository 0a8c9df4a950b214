#include "skin/qt/CKeyColorDialog.h"

#include "skin/qt/SkinImages.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>

CKeyColorDialog::CKeyColorDialog(skin::ColorRef keyColor, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_keyColor(keyColor) {}

void CKeyColorDialog::accept() {
    if (QWidget* parent = parentWidget())
        parent->close();
    QDialog::accept();
}

void CKeyColorDialog::reject() {
    if (QWidget* parent = parentWidget())
        parent->close();
    QDialog::reject();
}

void CKeyColorDialog::setVisible(bool visible) {
    if (visible && !m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CKeyColorDialog::OnInitDialog() {
    // Translucency has to be chosen before the native window exists; before the first show it
    // does not. Where no compositor blends, the input shape still cuts the key colour away.
    setAttribute(Qt::WA_TranslucentBackground);
    m_keyed = true;
    ScheduleShapeUpdate();
    return true;
}

void CKeyColorDialog::OnPaint(QPainter&) {}

// The face within area: the key-coloured background with the derived painting on top, the key
// colour taken out once the colour key is on.
QImage CKeyColorDialog::ComposeFace(const QRect& area) {
    QImage face(area.size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(skin::ToQColor(m_keyColor));
    {
        QPainter painter(&face);
        painter.translate(-area.topLeft());
        OnPaint(painter);
    }
    return m_keyed ? skin::KeyedOut(face, m_keyColor) : face;
}

void CKeyColorDialog::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect();
    const QImage face = ComposeFace(area);
    QPainter painter(this);
    // A window replaces its pixels; a dialog lying in its owner's window blends onto the owner's
    // face, which shows through the key colour.
    if (isWindow())
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), face);
    // When what is painted here no longer matches the shape, the shape follows.
    if (m_keyed && !(skin::OpaqueRegion(face).translated(area.topLeft()) ^ (m_faceRegion & area)).isEmpty())
        ScheduleShapeUpdate();
}

void CKeyColorDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ScheduleShapeUpdate();
}

bool CKeyColorDialog::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && event->type() == QEvent::ChildAdded)
            child->installEventFilter(this);
        ScheduleShapeUpdate();
    }
    return QDialog::event(event);
}

bool CKeyColorDialog::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        ScheduleShapeUpdate();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void CKeyColorDialog::ScheduleShapeUpdate() {
    if (!m_keyed || m_shapePending)
        return;
    m_shapePending = true;
    QMetaObject::invokeMethod(this, &CKeyColorDialog::UpdateShape, Qt::QueuedConnection);
}

// The input shape: the painted face less its key colour, plus every visible control.
void CKeyColorDialog::UpdateShape() {
    m_shapePending = false;
    m_faceRegion = skin::OpaqueRegion(ComposeFace(rect()));
    QRegion shape = m_faceRegion;
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || child->isHidden())
            continue;
        shape +=
            child->mask().isEmpty() ? QRegion(child->geometry()) : child->mask().translated(child->pos());
    }
    if (skin::ApplyWindowShape(*this, shape)) {
        update(); // areas that just joined the shape
        emit ShapeChanged();
    }
}

#include "skin/qt/CAlphaFaceDialog.h"

#include "platform/qt/DesktopCompositor.h"
#include "skin/qt/CFaceRenderItem.h"
#include "skin/qt/CKeyColorDialog.h"
#include "skin/qt/SkinImages.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>

CAlphaFaceDialog::CAlphaFaceDialog(QImage faceImage, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_faceImage(std::move(faceImage)),
      m_deferral([this] { Recompose(); }) {
    setAttribute(Qt::WA_TranslucentBackground);
}

CAlphaFaceDialog::~CAlphaFaceDialog() {
    DestroyWindowContent();
}

void CAlphaFaceDialog::AddRenderItem(CFaceRenderItem* item) {
    item->SetListener(this);
    m_renderItems.push_back(item);
}

void CAlphaFaceDialog::RemoveRenderItem(CFaceRenderItem* item) {
    item->SetListener(nullptr);
    auto it = std::find(m_renderItems.begin(), m_renderItems.end(), item);
    if (it != m_renderItems.end())
        m_renderItems.erase(it);
}

void CAlphaFaceDialog::OnItemChanged(CFaceRenderItem*) {
    m_deferral.Notify();
}

void CAlphaFaceDialog::Recompose() {
    const int w = m_faceImage.width();
    const int h = m_faceImage.height();
    QImage surface(w, h, QImage::Format_ARGB32_Premultiplied);
    if (surface.isNull())
        return; // nothing to push: the face stays as it was
    surface.fill(Qt::transparent);
    {
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawImage(QRect(0, 0, w, h), m_faceImage);
        for (CFaceRenderItem* item : m_renderItems) {
            if (item->IsVisible())
                item->DrawOnto(painter);
        }
    }
    m_composed = surface;
    // Where nothing blends the window with the desktop, half-transparent pixels would show as
    // dark ones: the shape keeps only the pixels that are mostly opaque.
    m_faceShape =
        skin::OpaqueRegion(m_composed, platform::DesktopBlendsWindows() ? 1 : skin::kShapeAlphaThreshold);
    ApplyShape();
    update();
}

// The face's shape and, where the companion's controls reach beyond it, theirs.
void CAlphaFaceDialog::ApplyShape() {
    QRegion shape = m_faceShape;
    if (m_companion && !m_companion->isHidden())
        shape += m_companion->mask().translated(m_companion->pos());
    skin::ApplyWindowShape(*this, shape);
}

int CAlphaFaceDialog::exec() {
    const int result = QDialog::exec();
    DestroyWindowContent();
    return result;
}

void CAlphaFaceDialog::setVisible(bool visible) {
    if (visible && !m_created) {
        m_created = true;
        CreateWindowContent();
        OnInitLayeredContent();
        Recompose();
    }
    QDialog::setVisible(visible);
}

void CAlphaFaceDialog::done(int result) {
    QDialog::done(result);
    if (m_companion)
        m_companion->hide();
}

// The window takes the image's size whatever it had; it is centred in the work area when asked
// to, else it keeps its position. The companion is created and shown over it, inside this window:
// the window manager and the taskbar see one window, which no stacking order or placement can
// take apart.
void CAlphaFaceDialog::CreateWindowContent() {
    QPoint at = pos();
    if (m_centerOnCreate) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect work = screen->availableGeometry();
            const skin::tagPoint p =
                skin::CenterInWorkArea({work.left(), work.top(), work.right() + 1, work.bottom() + 1},
                                       m_faceImage.width(), m_faceImage.height());
            at = QPoint(p.x, p.y);
        }
    }
    resize(m_faceImage.size());
    move(at);
    create();
    m_companion = CreateControlDialog();
    if (m_companion) {
        m_companion->setWindowFlags(Qt::Widget);
        m_companion->setGeometry(rect());
        connect(m_companion, &CKeyColorDialog::ShapeChanged, this, &CAlphaFaceDialog::ApplyShape);
        m_companion->show();
    }
}

void CAlphaFaceDialog::DestroyWindowContent() {
    m_created = false;
    if (!m_companion)
        return;
    CKeyColorDialog* companion = m_companion;
    m_companion = nullptr;
    companion->ReleaseContent();
    delete companion;
}

void CAlphaFaceDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_composed);
}

void CAlphaFaceDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_companion)
        m_companion->resize(size());
}

void CAlphaFaceDialog::mousePressEvent(QMouseEvent* event) {
    if (m_dragAnywhere && event->button() == Qt::LeftButton) {
        // The window manager's move loop where there is one; otherwise follow the pointer here.
        QWindow* window = windowHandle();
        if (!window || !window->startSystemMove()) {
            const QPoint cursor = event->globalPosition().toPoint();
            m_drag.Begin({x(), y()}, {cursor.x(), cursor.y()});
        }
    }
    QDialog::mousePressEvent(event);
}

void CAlphaFaceDialog::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag.Active() && (event->buttons() & Qt::LeftButton)) {
        const QPoint cursor = event->globalPosition().toPoint();
        const skin::tagPoint to = m_drag.MoveTo({cursor.x(), cursor.y()});
        move(to.x, to.y);
    }
    QDialog::mouseMoveEvent(event);
}

void CAlphaFaceDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_drag.End();
    QDialog::mouseReleaseEvent(event);
}

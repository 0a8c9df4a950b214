#pragma once
// A dialog whose whole face is one image with per-pixel alpha. The controls live on a companion
// colour-key dialog that lies exactly over the face inside the same window and follows its size;
// the face shows through the companion's key colour. Pixels of the face with alpha 0 (without a
// compositor: below the shape threshold) are cut out of the window and let the pointer through.

#include "skin/CComposeDeferral.h"
#include "skin/WindowPlacement.h"
#include "skin/qt/IFaceItemListener.h"

#include <QDialog>
#include <QImage>

#include <vector>

class CKeyColorDialog;

class CAlphaFaceDialog : public QDialog, public IFaceItemListener {
    Q_OBJECT
public:
    // The face image gives the window its size.
    CAlphaFaceDialog(QImage faceImage, QWidget* parent);
    ~CAlphaFaceDialog() override;

    // Composes the face image and the visible render items and shows the result.
    void Recompose();

    void SetDragAnywhere(bool drag) { m_dragAnywhere = drag; }
    // Takes effect only before the window is first shown.
    void SetCenterOnCreate(bool center) { m_centerOnCreate = center; }

    void AddRenderItem(CFaceRenderItem* item);
    void RemoveRenderItem(CFaceRenderItem* item);
    void BeginDeferredUpdate() { m_deferral.Begin(); }
    void EndDeferredUpdate() { m_deferral.End(); }
    void OnItemChanged(CFaceRenderItem* item) override;

    CKeyColorDialog* GetControlDialog() const { return m_companion; }
    const QImage& GetFaceImage() const { return m_faceImage; }

    // The companion goes when the modal run ends; a new run creates a new one.
    int exec() override;
    void setVisible(bool visible) override;
    void done(int result) override;

protected:
    // Constructs the companion without showing it, or returns null for none.
    virtual CKeyColorDialog* CreateControlDialog() = 0;
    // Runs once per window, before the first composition.
    virtual void OnInitLayeredContent() = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CreateWindowContent();
    void DestroyWindowContent();
    void ApplyShape();

    QImage m_faceImage;
    QImage m_composed;
    QRegion m_faceShape;
    bool m_dragAnywhere = true;
    bool m_centerOnCreate = true;
    bool m_created = false;
    CComposeDeferral m_deferral;
    CKeyColorDialog* m_companion = nullptr;
    std::vector<CFaceRenderItem*> m_renderItems;
    skin::CDragMove m_drag;
};

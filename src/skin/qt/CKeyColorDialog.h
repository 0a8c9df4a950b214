#pragma once
// A dialog whose background is one key colour that is neither seen nor clicked: everything painted
// in exactly that colour is transparent and lets the pointer through to what lies behind, while
// the controls on it look and behave normally.

#include "skin/ColorRef.h"

#include <QDialog>
#include <QRegion>

class CAlphaFaceDialog;
class QPainter;

class CKeyColorDialog : public QDialog {
    Q_OBJECT
public:
    CKeyColorDialog(skin::ColorRef keyColor, QWidget* parent);

    void SetOwnerDialog(CAlphaFaceDialog* owner) { m_owner = owner; }
    CAlphaFaceDialog* GetOwnerDialog() const { return m_owner; }
    skin::ColorRef KeyColor() const { return m_keyColor; }

    // Called by the owning translucent dialog just before it closes this one: derived dialogs
    // destroy their controls and other resources here.
    virtual void ReleaseContent() {}

    // Ending this dialog closes its parent first.
    void accept() override;
    void reject() override;
    void setVisible(bool visible) override;

signals:
    // The region that is seen and takes the pointer has changed (it is the dialog's mask).
    void ShapeChanged();

protected:
    // Runs once, before the dialog is first shown. The base turns the colour key on; derived
    // dialogs call it first.
    virtual bool OnInitDialog();
    // Paints on top of the key-coloured background.
    virtual void OnPaint(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage ComposeFace(const QRect& area);
    void ScheduleShapeUpdate();
    void UpdateShape();

    skin::ColorRef m_keyColor;
    CAlphaFaceDialog* m_owner = nullptr;
    bool m_initialised = false;
    bool m_keyed = false;
    bool m_shapePending = false;
    QRegion m_faceRegion; // where the painted face is not key-coloured
};

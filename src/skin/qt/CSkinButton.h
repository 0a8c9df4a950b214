#pragma once
// A push button (or check box, or radio button) drawn entirely from pictures, one per state,
// with an optional caption, tooltip, blinking caption, and an address opened when it is pressed.

#include "skin/ButtonDrawPlan.h"
#include "skin/CButtonState.h"
#include "skin/CaptionBlink.h"
#include "skin/ColorRef.h"

#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <string>

class CSkinButton : public QWidget {
    Q_OBJECT
public:
    // Sent (posted) to the other members of a radio button's group when it is checked.
    static constexpr QEvent::Type kUncheckEvent = QEvent::Type(QEvent::User + 256);

    // style: 0 for a push button, or kButtonStyleAutoCheckBox / kButtonStyleAutoRadio, with
    // kButtonStyleGroup on the first button of a group.
    CSkinButton(const QString& caption, std::uint32_t style, const QRect& rect, QWidget* parent,
                int commandId);
    ~CSkinButton() override;

    // Null images are no face. Without a disabled face the normal face serves. A mask shapes the
    // button (magenta is outside); with draw mode 0 the button also takes the mask's size.
    void SetFaceBitmaps(const QImage& normal, const QImage& down, const QImage& over, const QImage& disabled,
                        const QImage& focus, const QImage& mask, int drawMode, int border, int focusMargin);
    void SetLinkUrl(const std::string& url);
    const std::string& GetLinkUrl() const { return m_linkUrl; }
    void SetLinkType(std::uint8_t type) { m_linkType = type; }
    std::uint8_t GetLinkType() const { return m_linkType; }
    // Returns the previous caption colour.
    skin::ColorRef SetLabelColor(skin::ColorRef color);
    void SetTipText(const QString& text);
    void SetFlashing(bool flashing);

    void SetCheck(bool checked);
    bool GetCheck() const { return m_state.Checked(); }
    ButtonKind GetKind() const { return m_state.Kind(); }

    void SetCaption(const QString& caption);
    QString GetCaption() const { return m_caption; }
    int GetCommandId() const { return m_commandId; }

signals:
    void clicked(int commandId);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class CBlinkTimer : public IBlinkTimer {
    public:
        explicit CBlinkTimer(QTimer& timer) : m_timer(timer) {}
        void Start(int periodMs) override { m_timer.start(periodMs); }
        void Stop() override { m_timer.stop(); }

    private:
        QTimer& m_timer;
    };

    void Apply(const tagButtonReaction& reaction);
    void UncheckGroup();
    void PaintFace(QPainter& painter, const QImage& face, const QRect& rect) const;
    const QImage& Face(skin::ButtonFace face) const;

    int m_commandId;
    std::uint32_t m_style;
    CButtonState m_state;
    QString m_caption;
    std::string m_linkUrl;
    std::uint8_t m_linkType = 0;
    skin::ColorRef m_labelColor;
    QImage m_normal, m_down, m_over, m_disabled, m_focus, m_mask;
    skin::tagFaceOptions m_options;
    QTimer m_blinkTimer;
    CBlinkTimer m_blinkTimerAdapter{m_blinkTimer};
    CCaptionBlink m_blink{m_blinkTimerAdapter};
};

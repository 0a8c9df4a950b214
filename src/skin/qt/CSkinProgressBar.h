#pragma once
// A progress bar whose filled part is covered by a tiled picture, with the percentage written
// over it. Without a fill picture it paints like the plain control.

#include "skin/CProgressModel.h"
#include "skin/ColorRef.h"

#include <QImage>
#include <QProgressBar>

#include <optional>

class CSkinProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit CSkinProgressBar(QWidget* parent = nullptr);

    // Replaces the fill picture (nullopt: none). A picture without a size is refused: the bar goes
    // back to the plain painting and 1 is returned; otherwise 0.
    int SetFillBitmap(std::optional<QImage> bitmap, bool repaint);
    void SetBarRange(int lower, int upper);
    void SetBarStep(int step);
    void SetBarPos(int position);
    void StepBar();
    void SetPercentColor(skin::ColorRef color) { m_percentColor = color; }
    void ShowPercentText(bool show) { m_showPercent = show; }
    // The colour behind the unfilled part.
    void SetBkColor(skin::ColorRef color);
    // A one-pixel black frame around the bar.
    void SetBorder(bool border);

    const CProgressModel& GetModel() const { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SyncControl();

    CProgressModel m_model;
    skin::ColorRef m_percentColor = 0xFFFFFF;
    bool m_showPercent = false;
    bool m_border = false;
    QImage m_fill;
};

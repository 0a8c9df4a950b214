#pragma once
// The numbers of the skinned progress bar: range, step and position as the control keeps them,
// the percentage, and where the fill goes.

#include "skin/SkinGeometry.h"

#include <string>

class CProgressModel {
public:
    void SetRange(int lower, int upper);
    void SetStep(int step) { m_step = step; }
    // Stores the position clamped into lower..upper and returns it.
    int SetPos(int position);
    // Advances by one step, starting over from the lower bound once the upper one is passed.
    int StepBar();

    // Whole percent of the position within the range. The position is not clamped again when the
    // range changes, so this may lie outside 0..100.
    int Percent() const;

    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Span() const { return m_span; }
    int Step() const { return m_step; }
    int Pos() const { return m_pos; }

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_span = 100;
    int m_step = 10;
    int m_pos = 0;
};

namespace skin {

// The rectangle the fill is painted in: inside the one-pixel border when there is one, and one
// more pixel in on every side.
tagRect BarInnerRect(const tagRect& client, bool border);

// The filled part of the inner rectangle. Horizontal bars fill from the left, vertical ones from
// the bottom; beyond 100 percent the bar stops one pixel short of its far edge.
tagRect FilledPart(const tagRect& inner, int percent, bool vertical);

// "25%" for 25.
std::string PercentText(int percent);

} // namespace skin

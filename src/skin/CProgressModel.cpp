#include "skin/CProgressModel.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

int Saturate(std::int64_t v) {
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

// Length of percent of extent. Integer arithmetic: a floating product comes out one pixel short
// at 100 percent for many widths.
std::int64_t FillLength(int extent, int percent) {
    return std::int64_t(extent) * percent / 100;
}

} // namespace

void CProgressModel::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    std::int64_t span = std::int64_t(upper) - lower;
    if (span < 0)
        span = -span;
    m_span = span == 0 ? 1 : Saturate(span);
}

int CProgressModel::SetPos(int position) {
    if (position < m_lower)
        position = m_lower;
    else if (position > m_upper)
        position = m_upper;
    m_pos = position;
    return m_pos;
}

int CProgressModel::StepBar() {
    std::int64_t pos = std::int64_t(m_pos) + m_step;
    if (pos > m_upper)
        pos = pos + m_lower - m_upper;
    m_pos = Saturate(pos);
    return m_pos;
}

int CProgressModel::Percent() const {
    // Exact integer division: the floating form 100.0 / span * offset gives 99 at the upper
    // bound for spans such as 97.
    return Saturate((std::int64_t(m_pos) - m_lower) * 100 / m_span);
}

namespace skin {

tagRect BarInnerRect(const tagRect& client, bool border) {
    tagRect r = border ? client.Deflated(1) : client;
    return r.Deflated(1);
}

tagRect FilledPart(const tagRect& inner, int percent, bool vertical) {
    tagRect part = inner;
    if (vertical) {
        std::int64_t top = inner.bottom - FillLength(inner.Height(), percent);
        part.top = top < inner.top ? inner.top + 1 : Saturate(top);
    } else {
        std::int64_t right = inner.left + FillLength(inner.Width(), percent);
        part.right = right > inner.right ? inner.right - 1 : Saturate(right);
    }
    return part;
}

std::string PercentText(int percent) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", percent);
    return text;
}

} // namespace skin

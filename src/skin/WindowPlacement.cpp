#include "skin/WindowPlacement.h"

namespace skin {

tagPoint CenterInWorkArea(const tagRect& work, int width, int height) {
    return {work.left + (work.Width() - width) / 2, work.top + (work.Height() - height) / 2};
}

void CDragMove::Begin(tagPoint windowPos, tagPoint cursor) {
    m_active = true;
    m_offset = {windowPos.x - cursor.x, windowPos.y - cursor.y};
}

tagPoint CDragMove::MoveTo(tagPoint cursor) const {
    return {cursor.x + m_offset.x, cursor.y + m_offset.y};
}

} // namespace skin

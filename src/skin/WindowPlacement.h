#pragma once
// Where skinned windows go: centred in the work area, and dragged by any point of their face.

#include "skin/SkinGeometry.h"

namespace skin {

// Top-left corner that centres a window of the given size in the work area. The halves truncate
// toward zero, so a window larger than the area sticks out evenly on both sides.
tagPoint CenterInWorkArea(const tagRect& work, int width, int height);

// Moves a window with the pointer: the window keeps the offset it had to the pointer at the press.
class CDragMove {
public:
    void Begin(tagPoint windowPos, tagPoint cursor);
    // The window position for the new cursor position.
    tagPoint MoveTo(tagPoint cursor) const;
    void End() { m_active = false; }
    bool Active() const { return m_active; }

private:
    bool m_active = false;
    tagPoint m_offset; // window minus cursor
};

} // namespace skin

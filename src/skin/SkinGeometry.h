#pragma once
// Points and rectangles of the skinning arithmetic. Rectangles keep the edge convention the
// layouts are written in: right and bottom are exclusive.

namespace skin {

struct tagPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const tagPoint&, const tagPoint&) = default;
};

struct tagRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    tagRect Deflated(int d) const { return {left + d, top + d, right - d, bottom - d}; }
    tagRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    friend bool operator==(const tagRect&, const tagRect&) = default;
};

} // namespace skin

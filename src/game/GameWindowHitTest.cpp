#include "game/GameWindowHitTest.h"

namespace game {

int HitTest(const skin::tagRect& W, skin::tagPoint p, const tagFrameSkin& skin, bool maximisedOrFullScreen) {
    if (maximisedOrFullScreen)
        return kHitClient;
    if (p.x <= W.left + skin.Width(kPieceTopLeft) && p.y <= W.top + skin.Height(kPieceTopLeft))
        return kHitTopLeft;
    if (p.x >= W.right - skin.Width(kPieceTopRight) && p.y <= W.top + skin.Height(kPieceTopRight))
        return kHitTopRight;
    if (p.x <= W.left + skin.Width(kPieceBottomLeft) && p.y >= W.bottom - skin.Height(kPieceBottomLeft))
        return kHitBottomLeft;
    if (p.x >= W.right - skin.Width(kPieceBottomRight) && p.y >= W.bottom - skin.Height(kPieceBottomRight))
        return kHitBottomRight;
    if (p.x <= W.left + skin.LeftBorder())
        return kHitLeft;
    if (p.x >= W.right - skin.RightBorder())
        return kHitRight;
    if (p.y >= W.bottom - skin.BottomBorder())
        return kHitBottom;
    return kHitClient;
}

int SizingEdges(int hitCode) {
    switch (hitCode) {
    case kHitLeft:
        return kEdgeLeft;
    case kHitRight:
        return kEdgeRight;
    case kHitTop:
        return kEdgeTop;
    case kHitTopLeft:
        return kEdgeTop | kEdgeLeft;
    case kHitTopRight:
        return kEdgeTop | kEdgeRight;
    case kHitBottom:
        return kEdgeBottom;
    case kHitBottomLeft:
        return kEdgeBottom | kEdgeLeft;
    case kHitBottomRight:
        return kEdgeBottom | kEdgeRight;
    default:
        return 0;
    }
}

FrameCursor CursorForHit(int hitCode) {
    switch (hitCode) {
    case kHitLeft:
    case kHitRight:
        return FrameCursor::SizeWE;
    case kHitTop:
    case kHitBottom:
        return FrameCursor::SizeNS;
    case kHitTopLeft:
    case kHitBottomRight:
        return FrameCursor::SizeNWSE;
    case kHitTopRight:
    case kHitBottomLeft:
        return FrameCursor::SizeNESW;
    default:
        return FrameCursor::Arrow;
    }
}

bool StartsTitleDrag(skin::tagPoint client, bool leftButtonOnly, bool maximisedOrFullScreen,
                     int titleBarHeight) {
    return leftButtonOnly && !maximisedOrFullScreen && client.y < titleBarHeight;
}

} // namespace game

#pragma once
// The frame of the game window has no system border: its corners and sides are found by a hit
// test, and the title strip moves the window.

#include "game/GameFrameSkin.h"
#include "game/GameWindowIds.h"

namespace game {

// The hit code of a screen point for the window rectangle: HTCLIENT when maximised or in full
// screen; else a corner, a side or HTCLIENT. The top edge never resizes (the title strip moves).
int HitTest(const skin::tagRect& window, skin::tagPoint point, const tagFrameSkin& skin,
            bool maximisedOrFullScreen);

// The edges a sizing hit code drags.
enum SizingEdge { kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8 };
// 0 for codes that do not size (anything outside 10 to 17).
int SizingEdges(int hitCode);

enum class FrameCursor { Arrow, SizeWE, SizeNS, SizeNWSE, SizeNESW };
FrameCursor CursorForHit(int hitCode);

// True when a press of the left button alone at a client point starts moving the window: in the
// title strip of a window that is neither maximised nor in full screen.
bool StartsTitleDrag(skin::tagPoint client, bool leftButtonOnly, bool maximisedOrFullScreen,
                     int titleBarHeight);

} // namespace game

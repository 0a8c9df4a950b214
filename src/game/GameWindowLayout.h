#pragma once
// Where the game window puts its frame pieces, its buttons and the Flash control, for a window
// of width W and height H in each display state. Rectangles are in window coordinates.

#include "game/GameButtonSpecs.h"
#include "game/GameFrameSkin.h"

#include <vector>

namespace game {

enum class GameDisplay { Normal, Maximised, FullScreen };

struct tagPiecePlacement {
    int piece = 0;
    skin::tagRect target; // the whole piece is stretched over it
};

// The pieces to paint, in painting order: nothing in full screen, only the top bar across the
// title strip when maximised, all eight (1, 3, 2, 4, 5, 6, 8, 7) in the normal state.
std::vector<tagPiecePlacement> FramePaintPlan(const tagFrameSkin& skin, int width, int height,
                                              GameDisplay display);

// The Flash control: the whole window in full screen; below the title bar when maximised; inside
// the title bar and the three borders in the normal state.
skin::tagRect ControlRect(const tagFrameSkin& skin, int width, int height, GameDisplay display);

// A game button: its x counts from the right edge, inside the right border unless maximised.
skin::tagRect ButtonRect(const tagGameButtonSpec& button, const tagFrameSkin& skin, int width,
                         bool maximised);

} // namespace game

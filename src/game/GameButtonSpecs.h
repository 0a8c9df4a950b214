#pragma once
// The game buttons of the title bar as the gamebutton entries describe them.

#include "package/LauncherSettings.h"
#include "skin/SkinGeometry.h"

#include <vector>

namespace game {

struct tagGameButtonSpec {
    int entryIndex = 0; // index of its gamebutton entry
    int type = 0;
    int commandId = 0;
    int x = 0; // from the window's right edge (inside the right border in the normal state)
    int y = 0; // from the window's top edge
    int width = 0;
    int height = 0;
    // Where the normal, pressed and hovered faces are cut from "config/style.png": stacked below
    // one another, the entry's interval apart.
    skin::tagRect normalFace, downFace, overFace;
    bool hiddenAtStart = false; // the notice button waits for the game to show it
};

// One spec per gamebutton entry whose image names a gamePic entry, in entry order; entries with
// image 0 or too large are passed over.
std::vector<tagGameButtonSpec> GameButtonSpecs(const package::LauncherSettings& settings);

} // namespace game

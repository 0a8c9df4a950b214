#pragma once
// Where the loading window's controls go, from the settings' picture entries (counted from 1):
// entry 17 holds the progress bar's edges (right and bottom in its width and height keys), entry
// 18 the piece of the style sheet that fills the bar, entry 19 the close button's position and,
// in its count key, the number that names the button's faces.

#include "package/LauncherSettings.h"
#include "skin/SkinGeometry.h"

#include <string>
#include <vector>

namespace loading {

struct tagLoadingLayout {
    skin::tagRect bar;     // may be empty when the edges cross
    skin::tagRect barFill; // in the style sheet
    skin::tagPoint closeButton;
    std::string closeNormalFace; // "config/<n>_n.png"
    std::string closeDownFace;   // "config/<n>_d.png"
};

// False when the settings hold fewer than 19 picture entries.
bool LoadingLayout(const std::vector<package::GamePicEntry>& pictures, tagLoadingLayout& layout);

} // namespace loading

#include "loading/LoadingLayout.h"

#include <algorithm>

namespace loading {

namespace {

const size_t kBarEntry = 17, kFillEntry = 18, kCloseEntry = 19;

std::string FaceName(int number, const char* state) {
    return "config/" + std::to_string(number) + "_" + state + ".png";
}

} // namespace

bool LoadingLayout(const std::vector<package::GamePicEntry>& pictures, tagLoadingLayout& layout) {
    if (pictures.size() < kCloseEntry)
        return false;
    const package::GamePicEntry& edges = pictures[kBarEntry - 1];
    const package::GamePicEntry& fill = pictures[kFillEntry - 1];
    const package::GamePicEntry& close = pictures[kCloseEntry - 1];
    layout.bar = {edges.x, edges.y, std::max(edges.x, edges.width), std::max(edges.y, edges.height)};
    layout.barFill = {fill.x, fill.y, fill.x + fill.width, fill.y + fill.height};
    layout.closeButton = {close.x, close.y};
    layout.closeNormalFace = FaceName(close.count, "n");
    layout.closeDownFace = FaceName(close.count, "d");
    return true;
}

} // namespace loading

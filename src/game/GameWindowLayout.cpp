#include "game/GameWindowLayout.h"

namespace game {

namespace {

skin::tagRect At(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

} // namespace

std::vector<tagPiecePlacement> FramePaintPlan(const tagFrameSkin& skin, int W, int H, GameDisplay display) {
    std::vector<tagPiecePlacement> plan;
    auto add = [&](int piece, const skin::tagRect& target) {
        if (!skin.sources[piece].IsEmpty())
            plan.push_back({piece, target});
    };
    if (display == GameDisplay::FullScreen)
        return plan;
    if (display == GameDisplay::Maximised) {
        add(kPieceTop, {0, 0, W, skin.TitleBarHeight()});
        return plan;
    }
    const auto w = [&](int piece) { return skin.Width(piece); };
    const auto h = [&](int piece) { return skin.Height(piece); };
    add(kPieceTopLeft, At(0, 0, w(kPieceTopLeft), h(kPieceTopLeft)));
    add(kPieceTopRight, At(W - w(kPieceTopRight), 0, w(kPieceTopRight), h(kPieceTopRight)));
    add(kPieceTop, {w(kPieceTopLeft), 0, W - w(kPieceTopRight), h(kPieceTop)});
    add(kPieceLeft, {0, h(kPieceTopLeft), w(kPieceLeft), H - h(kPieceBottomLeft)});
    add(kPieceRight, {W - w(kPieceRight), h(kPieceTopRight), W, H - h(kPieceBottomRight)});
    add(kPieceBottomLeft, At(0, H - h(kPieceBottomLeft), w(kPieceBottomLeft), h(kPieceBottomLeft)));
    add(kPieceBottomRight,
        At(W - w(kPieceBottomRight), H - h(kPieceBottomRight), w(kPieceBottomRight), h(kPieceBottomRight)));
    add(kPieceBottom, {w(kPieceBottomLeft), H - h(kPieceBottom), W - w(kPieceBottomRight), H});
    return plan;
}

skin::tagRect ControlRect(const tagFrameSkin& skin, int W, int H, GameDisplay display) {
    switch (display) {
    case GameDisplay::FullScreen:
        return {0, 0, W, H};
    case GameDisplay::Maximised:
        return {0, skin.TitleBarHeight(), W, H};
    case GameDisplay::Normal:
        break;
    }
    return {skin.LeftBorder(), skin.TitleBarHeight(), W - skin.RightBorder(), H - skin.BottomBorder()};
}

skin::tagRect ButtonRect(const tagGameButtonSpec& button, const tagFrameSkin& skin, int W, bool maximised) {
    return At(W + button.x - (maximised ? 0 : skin.RightBorder()), button.y, button.width, button.height);
}

} // namespace game

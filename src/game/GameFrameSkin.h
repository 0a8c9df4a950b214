#pragma once
// The eight edge pieces of the game window's frame as rectangles of "config/style.png", and the
// measures derived from them.

#include "package/LauncherSettings.h"
#include "skin/SkinGeometry.h"

#include <array>

namespace game {

constexpr int kFramePieceCount = 8;

// Piece numbers (0-based) of the frame.
enum FramePiece {
    kPieceTopLeft,
    kPieceTop,
    kPieceTopRight,
    kPieceLeft,
    kPieceRight,
    kPieceBottomLeft,
    kPieceBottom,
    kPieceBottomRight,
};

struct tagFrameSkin {
    // Where each piece is cut from the style picture; empty for a piece whose edgeImage number
    // names no gamePic entry (such a piece is neither drawn nor measured).
    std::array<skin::tagRect, kFramePieceCount> sources{};

    int Width(int piece) const { return sources[piece].Width(); }
    int Height(int piece) const { return sources[piece].Height(); }
    int TitleBarHeight() const { return Height(kPieceTop); }
    int LeftBorder() const { return Width(kPieceLeft); }
    int RightBorder() const { return Width(kPieceRight); }
    int BottomBorder() const { return Height(kPieceBottom); }
};

// The pieces named by edgeImage1 ... edgeImage8. Sizes below zero count as zero.
tagFrameSkin FrameSkinFromSettings(const package::LauncherSettings& settings);

} // namespace game

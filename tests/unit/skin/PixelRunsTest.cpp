#include "skin/PixelRuns.h"
#include "skin/ColorRef.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using skin::tagPixelRun;

constexpr std::uint32_t M = 0xFFFF00FF; // magenta
constexpr std::uint32_t K = 0xFF000000; // black
constexpr std::uint32_t W = 0xFFFFFFFF;

TEST(ColorRef, ConvertsToImageOrder) {
    EXPECT_EQ(skin::MakeColorRef(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(skin::ColorRefToRgb(0x563412), 0x123456u);
    EXPECT_EQ(skin::ColorRefToRgb(0x040B0B), 0x0B0B04u);
}

TEST(PixelRuns, MaskRegionIsRowRunsFromTheBottomUp) {
    // Three columns of stride four: the fourth column lies outside the picture.
    const std::uint32_t pixels[] = {
        M, K, K, K, //
        K, M, K, M, //
        M, M, M, K, //
    };
    skin::tagPixelView view{pixels, 3, 3, 4};
    std::vector<tagPixelRun> expected = {{0, 1, 1}, {2, 1, 1}, {1, 0, 2}};
    EXPECT_EQ(skin::RegionFromMask(view, 0xFF00FF), expected);
}

TEST(PixelRuns, KeyCompareIgnoresAlpha) {
    const std::uint32_t pixels[] = {0x00FF00FF, 0x80FF00FF, 0xFFFF00FE};
    skin::tagPixelView view{pixels, 3, 1, 3};
    std::vector<tagPixelRun> expected = {{2, 0, 1}};
    EXPECT_EQ(skin::RegionFromMask(view, 0xFF00FF), expected);
    EXPECT_TRUE(skin::RegionFromMask({pixels, 2, 1, 3}, 0xFF00FF).empty());
}

TEST(PixelRuns, OpaqueRunsSkipFullyTransparentPixels) {
    const std::uint32_t pixels[] = {0x00000000, 0x01000000, 0xFF123456, 0x00FFFFFF, 0x80404040};
    std::vector<tagPixelRun> expected = {{1, 0, 2}, {4, 0, 1}};
    EXPECT_EQ(skin::OpaqueRuns({pixels, 5, 1, 5}), expected);
}

TEST(PixelRuns, TheShapeThresholdDropsFaintPixels) {
    // A soft edge: without a compositor only the pixels from half alpha up stay.
    const std::uint32_t pixels[] = {0x01000000, 0x7F404040, 0x80404040, 0xFF123456, 0x7FFFFFFF};
    std::vector<tagPixelRun> expected = {{2, 0, 2}};
    EXPECT_EQ(skin::OpaqueRuns({pixels, 5, 1, 5}, skin::kShapeAlphaThreshold), expected);
}

TEST(PixelRuns, ColorKeyTakesOnlyTheExactColour) {
    std::uint32_t pixels[] = {0xFF00FF00, 0xFF00FE00, 0xFF01FF00, 0x8000FF00, 0xFF000000};
    skin::KeyOutColor(pixels, 5, 0x00FF00);
    const std::uint32_t expected[] = {0, 0xFF00FE00, 0xFF01FF00, 0x8000FF00, 0xFF000000};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pixels[i], expected[i]) << i;
}

TEST(PixelRuns, FaceMaskHidesWhereTheMaskIsWhite) {
    std::uint32_t face[] = {0xFF112233, 0xFF445566, 0xFF778899};
    const std::uint32_t mask[] = {K, W, 0xFF808080};
    skin::ApplyFaceMask(face, mask, 3);
    EXPECT_EQ(face[0], 0xFF112233u);
    EXPECT_EQ(face[1], 0u);
    EXPECT_EQ(face[2], 0xFF778899u);
}

} // namespace

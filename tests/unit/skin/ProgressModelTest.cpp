#include "skin/CProgressModel.h"
#include "skin/Tiles.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using skin::tagRect;

TEST(ProgressModel, StartsAtZeroOfHundredWithStepTen) {
    CProgressModel bar;
    EXPECT_EQ(bar.Lower(), 0);
    EXPECT_EQ(bar.Upper(), 100);
    EXPECT_EQ(bar.Span(), 100);
    EXPECT_EQ(bar.Step(), 10);
    EXPECT_EQ(bar.Pos(), 0);
    EXPECT_EQ(bar.StepBar(), 10);
}

TEST(ProgressModel, SpanIsTheDistanceAndNeverZero) {
    struct Case {
        int lower, upper, span;
    } cases[] = {{0, 1000, 1000}, {5, 5, 1}, {1000, 0, 1000}, {-50, 50, 100}, {INT_MIN, INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        CProgressModel bar;
        bar.SetRange(c.lower, c.upper);
        EXPECT_EQ(bar.Span(), c.span) << c.lower << ".." << c.upper;
    }
    CProgressModel equal;
    equal.SetRange(7, 7);
    equal.SetPos(7);
    EXPECT_EQ(equal.Percent(), 0);
}

TEST(ProgressModel, PositionIsClampedIntoTheRange) {
    CProgressModel bar;
    bar.SetRange(10, 20);
    EXPECT_EQ(bar.SetPos(5), 10);
    EXPECT_EQ(bar.Pos(), 10);
    EXPECT_EQ(bar.SetPos(25), 20);
    EXPECT_EQ(bar.SetPos(15), 15);
}

TEST(ProgressModel, StepWrapsPastTheUpperBound) {
    CProgressModel bar;
    bar.SetRange(0, 1000);
    bar.SetStep(250);
    bar.SetPos(900);
    EXPECT_EQ(bar.StepBar(), 150);
    bar.SetPos(750);
    EXPECT_EQ(bar.StepBar(), 1000); // reaching the bound is not passing it

    CProgressModel offset;
    offset.SetRange(100, 200);
    offset.SetStep(30);
    offset.SetPos(190);
    EXPECT_EQ(offset.StepBar(), 120);
}

TEST(ProgressModel, PercentFollowsTheSpanExactly) {
    struct Case {
        int lower, upper, pos, percent;
    } cases[] = {
        {0, 1000, 250, 25}, {0, 1000, 1000, 100}, {0, 1000, 999, 99}, {0, 97, 97, 100},
        {0, 3, 1, 33},      {-10, 10, 0, 50},     {0, 49, 49, 100},
    };
    for (const auto& c : cases) {
        CProgressModel bar;
        bar.SetRange(c.lower, c.upper);
        bar.SetPos(c.pos);
        EXPECT_EQ(bar.Percent(), c.percent) << c.lower << ".." << c.upper << " at " << c.pos;
    }
}

TEST(ProgressModel, NarrowingTheRangeKeepsThePosition) {
    CProgressModel bar;
    bar.SetRange(0, 1000);
    bar.SetPos(800);
    bar.SetRange(0, 400);
    EXPECT_EQ(bar.Pos(), 800);
    EXPECT_EQ(bar.Percent(), 200);
    bar.SetRange(900, 1000);
    EXPECT_EQ(bar.Percent(), -100);
}

TEST(ProgressLayout, InnerRectDropsBorderAndInset) {
    EXPECT_EQ(skin::BarInnerRect({0, 0, 100, 20}, false), (tagRect{1, 1, 99, 19}));
    EXPECT_EQ(skin::BarInnerRect({0, 0, 100, 20}, true), (tagRect{2, 2, 98, 18}));
}

TEST(ProgressLayout, FilledPartForEveryPercent) {
    const tagRect inner{1, 1, 432, 15}; // 431 x 14
    struct Case {
        int percent;
        bool vertical;
        tagRect part;
    } cases[] = {
        {100, false, {1, 1, 432, 15}}, {0, false, {1, 1, 1, 15}},     {50, false, {1, 1, 216, 15}},
        {101, false, {1, 1, 431, 15}}, {-20, false, {1, 1, -85, 15}}, {100, true, {1, 1, 432, 15}},
        {50, true, {1, 8, 432, 15}},   {250, true, {1, 2, 432, 15}},  {0, true, {1, 15, 432, 15}},
    };
    for (const auto& c : cases) {
        tagRect part = skin::FilledPart(inner, c.percent, c.vertical);
        EXPECT_EQ(part, c.part) << c.percent << (c.vertical ? " vertical" : " horizontal");
        EXPECT_EQ(part.IsEmpty(), c.percent <= 0) << c.percent;
    }
}

TEST(ProgressLayout, FullBarCoversEveryWidth) {
    for (int width = 1; width <= 2000; ++width)
        ASSERT_EQ(skin::FilledPart({0, 0, width, 10}, 100, false).Width(), width) << width;
}

TEST(ProgressLayout, TilesCoverTheFilledPart) {
    EXPECT_EQ(skin::TileCount(431, 2), 216);
    EXPECT_EQ(skin::TileCount(14, 14), 1);
    EXPECT_EQ(skin::TileCount(15, 14), 2);
    EXPECT_EQ(skin::TileCount(0, 2), 0);
    EXPECT_EQ(skin::TileCount(10, 0), 0);
}

TEST(ProgressLayout, PercentText) {
    EXPECT_EQ(skin::PercentText(25), "25%");
    EXPECT_EQ(skin::PercentText(0), "0%");
    EXPECT_EQ(skin::PercentText(-100), "-100%");
}

} // namespace

#include "skin/WindowPlacement.h"
#include "skin/CComposeDeferral.h"

#include <gtest/gtest.h>

namespace {

using skin::tagPoint;

TEST(WindowPlacement, CentresInTheWorkAreaTruncatingTowardZero) {
    struct Case {
        skin::tagRect work;
        int width, height;
        tagPoint at;
    } cases[] = {
        {{0, 0, 1920, 1040}, 800, 600, {560, 220}},
        {{0, 0, 1920, 1040}, 801, 601, {559, 219}},
        {{100, 30, 1380, 1054}, 640, 480, {420, 302}},
        {{0, 0, 800, 600}, 805, 603, {-2, -1}}, // larger than the area: -2.5 and -1.5 truncate to -2, -1
    };
    for (const auto& c : cases)
        EXPECT_EQ(skin::CenterInWorkArea(c.work, c.width, c.height), c.at) << c.width << "x" << c.height;
}

TEST(WindowPlacement, DragKeepsTheOffsetToThePointer) {
    skin::CDragMove drag;
    EXPECT_FALSE(drag.Active());
    drag.Begin({300, 200}, {350, 210});
    EXPECT_TRUE(drag.Active());
    EXPECT_EQ(drag.MoveTo({360, 230}), (tagPoint{310, 220}));
    EXPECT_EQ(drag.MoveTo({0, 0}), (tagPoint{-50, -10}));
    drag.End();
    EXPECT_FALSE(drag.Active());
}

TEST(ComposeDeferral, NotificationsWhileDeferringComposeOnceAtTheEnd) {
    int composed = 0;
    CComposeDeferral deferral([&] { ++composed; });
    deferral.Notify();
    EXPECT_EQ(composed, 1);
    deferral.Begin();
    deferral.Notify();
    deferral.Notify();
    EXPECT_EQ(composed, 1);
    deferral.End();
    EXPECT_EQ(composed, 2);
    deferral.End(); // not deferring any more: nothing
    EXPECT_EQ(composed, 2);
    deferral.Begin();
    deferral.Begin(); // a nested begin ends the running deferral first
    EXPECT_EQ(composed, 3);
    EXPECT_TRUE(deferral.Deferring());
    deferral.End();
    EXPECT_EQ(composed, 4);
}

} // namespace

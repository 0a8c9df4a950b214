#include "loading/LoadingLayout.h"

#include <gtest/gtest.h>

namespace {

std::vector<package::GamePicEntry> Pictures() {
    std::vector<package::GamePicEntry> pictures(19);
    pictures[16] = {20, 70, 220, 84, 0, 0}; // bar edges: right 220, bottom 84
    pictures[17] = {5, 6, 30, 14, 0, 0};    // fill piece: 30 x 14 at (5, 6)
    pictures[18] = {230, 4, 0, 0, 0, 8};    // close button at (230, 4), faces 8
    return pictures;
}

TEST(LoadingLayout, EntriesSeventeenToNineteenPlaceTheBarAndTheCloseButton) {
    loading::tagLoadingLayout layout;
    ASSERT_TRUE(loading::LoadingLayout(Pictures(), layout));
    EXPECT_EQ(layout.bar, (skin::tagRect{20, 70, 220, 84}));
    EXPECT_EQ(layout.barFill, (skin::tagRect{5, 6, 35, 20}));
    EXPECT_EQ(layout.closeButton, (skin::tagPoint{230, 4}));
    EXPECT_EQ(layout.closeNormalFace, "config/8_n.png");
    EXPECT_EQ(layout.closeDownFace, "config/8_d.png");
}

TEST(LoadingLayout, CrossedEdgesGiveAnEmptyBarAndTooFewEntriesNoLayout) {
    auto pictures = Pictures();
    pictures[16] = {100, 70, 40, 60, 0, 0};
    loading::tagLoadingLayout layout;
    ASSERT_TRUE(loading::LoadingLayout(pictures, layout));
    EXPECT_TRUE(layout.bar.IsEmpty());
    EXPECT_EQ(layout.bar.Width(), 0);
    pictures.resize(18);
    EXPECT_FALSE(loading::LoadingLayout(pictures, layout));
}

} // namespace

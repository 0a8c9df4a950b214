#include "skin/DialogGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using skin::tagGroupMember;
using Walk = std::vector<std::size_t>;

TEST(DialogGroup, WalksForwardAndWrapsWithinTheGroup) {
    // Two groups: 0..2 and 3..5.
    std::vector<tagGroupMember> siblings = {{true, true}, {false, true}, {false, true},
                                            {true, true}, {false, true}, {false, true}};
    struct Case {
        std::size_t self;
        Walk met;
    } cases[] = {{0, {1, 2}}, {1, {2, 0}}, {2, {0, 1}}, {3, {4, 5}}, {5, {3, 4}}};
    for (const auto& c : cases)
        EXPECT_EQ(skin::DialogGroupWalk(siblings, c.self), c.met) << c.self;
}

TEST(DialogGroup, WithoutGroupStartsAllSiblingsFormOneGroup) {
    std::vector<tagGroupMember> siblings(4);
    EXPECT_EQ(skin::DialogGroupWalk(siblings, 2), (Walk{3, 0, 1}));
}

TEST(DialogGroup, SkipsHiddenOrDisabledControlsAndLoneButtons) {
    std::vector<tagGroupMember> siblings = {{true, true}, {false, false}, {false, true}, {true, true}};
    EXPECT_EQ(skin::DialogGroupWalk(siblings, 0), (Walk{2}));
    EXPECT_TRUE(skin::DialogGroupWalk(siblings, 3).empty());
    EXPECT_TRUE(skin::DialogGroupWalk(siblings, 9).empty());
}

} // namespace

#include "launcher/LauncherKeys.h"

#include <gtest/gtest.h>

namespace {

using launcher::KeyAction;

TEST(LauncherKeys, Rules) {
    struct Case {
        int key;
        bool ctrl;
        bool shift;
        KeyAction expected;
    } cases[] = {
        {13, false, false, KeyAction::ToFocusControl}, {27, false, false, KeyAction::ToFocusControl},
        {13, false, true, KeyAction::ToFocusControl},  {116, false, false, KeyAction::Reload},
        {116, true, false, KeyAction::Reload},         {112, false, false, KeyAction::Swallow},
        {115, false, false, KeyAction::Swallow},       {117, false, false, KeyAction::Swallow},
        {123, false, false, KeyAction::Swallow},       {124, false, false, KeyAction::Default},
        {'A', false, false, KeyAction::Default},       {'A', false, true, KeyAction::Swallow},
        {'C', true, false, KeyAction::Swallow},        {9, false, false, KeyAction::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(launcher::LauncherKeyAction(c.key, c.ctrl, c.shift), c.expected);
    }
}

} // namespace

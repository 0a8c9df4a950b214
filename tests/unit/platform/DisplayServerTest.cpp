// The window system the launcher asks Qt for.
#include "platform/DisplayServer.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayServer, AWaylandSessionWithXWaylandRunsOnX11UnlessTheUserChose) {
    struct Case {
        bool chosen, x11, wayland;
        const char* expected;
    } cases[] = {
        {false, true, true, "xcb"}, // Wayland session with XWayland
        {true, true, true, ""},     // the user's QT_QPA_PLATFORM stands
        {false, false, true, ""},   // only Wayland: Qt's own choice (native Wayland)
        {false, true, false, ""},   // an X11 session
        {false, false, false, ""},  // no display at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ChosenQtPlatform({c.chosen, c.x11, c.wayland}), c.expected)
            << c.chosen << c.x11 << c.wayland;
}

} // namespace

// Whether the launcher switches D-Bus off rather than have one started on the X display.
#include "platform/SessionBus.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionBus, OffOnlyWhereTheDesktopRunsNone) {
    struct Case {
        bool address, runtimeBus, missing;
    } cases[] = {
        {true, true, false},  // a desktop session
        {true, false, false}, // an address of its own (dbus-run-session, a bus started by hand)
        {false, true, false}, // systemd's user bus, found without an address
        {false, false, true}, // nothing: the D-Bus library would autolaunch one
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::SessionBusMissing({c.address, c.runtimeBus}), c.missing)
            << c.address << c.runtimeBus;
}

} // namespace

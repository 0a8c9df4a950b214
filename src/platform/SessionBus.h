#pragma once
// Whether the launcher talks to a D-Bus session bus. Where the desktop runs none (no
// DBUS_SESSION_BUS_ADDRESS and no bus socket in the user's runtime folder), the D-Bus library
// starts one itself through dbus-launch on the X display at its first use, and waits for it
// without a limit: Qt's accessibility bridge asks for the bus while the first window is laid out,
// and that wait was seen to hold the launcher before its first window for good (and every start
// left a bus daemon behind). There D-Bus is switched off instead.

#include <string>

namespace platform {

struct tagSessionBusEnvironment {
    bool addressSet = false;       // DBUS_SESSION_BUS_ADDRESS is set
    bool runtimeBusExists = false; // $XDG_RUNTIME_DIR/bus, the user's bus where systemd runs one
};

// True when no bus is there to use, so none should be started.
bool SessionBusMissing(const tagSessionBusEnvironment& environment);

// Switches D-Bus off for this process and those it starts (DBUS_SESSION_BUS_ADDRESS=disabled:)
// where no bus is there; true when it did.
bool AvoidSessionBusAutolaunch();

} // namespace platform

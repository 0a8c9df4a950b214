#pragma once
// Which window system the launcher's windows use.

#include <string>

namespace platform {

struct tagDisplayEnvironment {
    bool platformChosen = false; // QT_QPA_PLATFORM is set: the user's choice stands
    bool x11Display = false;     // DISPLAY is set (an X server, or XWayland in a Wayland session)
    bool waylandDisplay = false; // WAYLAND_DISPLAY is set
};

// The Qt platform plugin to ask for, or empty to leave the choice to Qt. In a Wayland session
// that also offers X11 the windows run on X11: there a window may place itself and stack its
// pieces, which native Wayland leaves to the compositor.
std::string ChosenQtPlatform(const tagDisplayEnvironment& environment);

// Applies the choice to this process (and the processes it starts): sets QT_QPA_PLATFORM.
void ChooseDisplayServer();

} // namespace platform

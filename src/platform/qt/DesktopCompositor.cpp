/*
 * Tells whether an X11 compositing manager is running, by checking whether anyone owns the
 * _NET_WM_CM_Sn selection for the display's screen. Without an X11 connection from Qt, the answer
 * is true.
 */
#include "platform/qt/DesktopCompositor.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace platform {

bool DesktopBlendsWindows() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    // The selection is named after the X screen, the one the display name chooses.
    int screen = 0;
    int display = 0;
    char* host = nullptr;
    // With a null name, xcb_parse_display reads DISPLAY. It returns 0 on failure, and then screen
    // 0 is assumed. Example: ":0.1" gives "_NET_WM_CM_S1".
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // only_if_exists = 1 looks the atom up without creating it.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false; // no compositor has ever claimed it
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A failed reply counts as no owner.
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

} // namespace platform

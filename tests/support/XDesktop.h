#pragma once
// A player's X desktop for end-to-end tests: an Xvfb screen of its own, optionally with a real
// window manager and a compositing manager on it, pictures of the whole screen as the X server
// holds it, and what the window manager knows of the windows (its client list, titles, icons).

#include "support/ChildProcess.h"
#include "support/PollUntil.h"

#include <QImage>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct XDesktopSetup {
    std::vector<std::string> windowManager; // command started as the window manager; empty for none
    bool compositor = false;                // xcompmgr beside it
    std::string screen = "1280x800x24";
    int dpi = 96;
};

class XDesktop {
public:
    static constexpr std::uint32_t kDesktopColour = 0xFF00FF; // magenta, as the screen keeps it

    // Empty when the desktop is up, else what failed.
    std::string Start(const XDesktopSetup& setup) {
        m_server = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", setup.screen, "-dpi",
            std::to_string(setup.dpi), "-nolisten", "tcp", "+extension", "Composite"});
        // Xvfb writes its display number once it takes connections.
        const std::string number = m_server->ReadLine(20000);
        if (number.empty())
            return "Xvfb did not start";
        m_display = ":" + number;
        m_connection = xcb_connect(m_display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return "no connection to " + m_display;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // A desktop colour no window paints: whatever a window leaves black or white shows.
        const std::uint32_t background = kDesktopColour;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_BACK_PIXEL, &background);
        xcb_clear_area(m_connection, 0, m_root, 0, 0, 0, 0);
        xcb_flush(m_connection);
        if (!setup.windowManager.empty()) {
            m_windowManager =
                std::make_unique<ChildProcess>(setup.windowManager, Environment(), "/dev/null", "/dev/null");
            // A window manager that follows the desktop conventions announces itself on the root.
            if (!PollUntil([&] { return !WindowsOf(m_root, "_NET_SUPPORTING_WM_CHECK").empty(); },
                           std::chrono::seconds(20), std::chrono::milliseconds(20)))
                return setup.windowManager.back() + " did not take the screen";
        }
        if (setup.compositor) {
            m_compositor = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/xcompmgr"},
                                                          Environment(), "/dev/null", "/dev/null");
            if (!PollUntil([&] { return SelectionOwned("_NET_WM_CM_S0"); }, std::chrono::seconds(20),
                           std::chrono::milliseconds(20)))
                return "xcompmgr did not take the screen";
        }
        return {};
    }

    ~XDesktop() {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_compositor.reset();
        m_windowManager.reset();
        m_server.reset();
    }

    const std::string& Display() const { return m_display; }
    // What a program started on this desktop needs in its environment.
    std::vector<std::string> Environment() const { return {"DISPLAY=" + m_display}; }

    // The whole screen as the X server holds it: what a player sees.
    QImage Screenshot() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const int w = screen->width_in_pixels;
        const int h = screen->height_in_pixels;
        xcb_get_image_reply_t* reply =
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0,
                                              std::uint16_t(w), std::uint16_t(h), ~0u),
                                nullptr);
        if (!reply)
            return {};
        QImage image(w, h, QImage::Format_RGB32);
        // A 24-bit screen keeps 32 bits per pixel in the server's (here: the machine's) byte order.
        if (xcb_get_image_data_length(reply) >= w * h * 4)
            for (int y = 0; y < h; ++y)
                std::memcpy(image.scanLine(y), xcb_get_image_data(reply) + std::size_t(y) * w * 4,
                            std::size_t(w) * 4);
        std::free(reply);
        return image;
    }

    // The windows the window manager lists for a taskbar (its client list), less those that ask
    // to be left off it.
    std::vector<xcb_window_t> TaskbarWindows() {
        std::vector<xcb_window_t> shown;
        for (xcb_window_t window : WindowsOf(m_root, "_NET_CLIENT_LIST"))
            if (!HasState(window, "_NET_WM_STATE_SKIP_TASKBAR"))
                shown.push_back(window);
        return shown;
    }
    // Whether the window manager gives the window this state (_NET_WM_STATE_HIDDEN: minimised).
    bool HasState(xcb_window_t window, const char* state) {
        const std::vector<std::uint32_t> states = WindowsOf(window, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), Atom(state)) != states.end();
    }
    // The titles of every window the window manager looks after.
    std::vector<std::string> ClientTitles() {
        std::vector<std::string> titles;
        for (xcb_window_t window : WindowsOf(m_root, "_NET_CLIENT_LIST"))
            titles.push_back(Title(window));
        return titles;
    }
    std::string Title(xcb_window_t window) { return Property(window, "_NET_WM_NAME", Atom("UTF8_STRING")); }
    // The icon's size in pixels (width, height of its first picture); none without an icon.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> IconSize(xcb_window_t window) {
        const std::string icon = Property(window, "_NET_WM_ICON", XCB_ATOM_CARDINAL);
        if (icon.size() < 8)
            return std::nullopt;
        std::uint32_t size[2];
        std::memcpy(size, icon.data(), sizeof size);
        return std::make_pair(size[0], size[1]);
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    std::string Property(xcb_window_t window, const char* name, xcb_atom_t type) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, Atom(name), type, 0, 1 << 22), nullptr);
        std::string value;
        if (reply)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }
    // A property that lists windows or atoms (32-bit values).
    std::vector<std::uint32_t> WindowsOf(xcb_window_t window, const char* name) {
        const std::string bytes = Property(window, name, XCB_GET_PROPERTY_TYPE_ANY);
        std::vector<std::uint32_t> values(bytes.size() / 4);
        if (!values.empty())
            std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }
    bool SelectionOwned(const char* name) {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, Atom(name)), nullptr);
        const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
        return owned;
    }

    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_windowManager;
    std::unique_ptr<ChildProcess> m_compositor;
    std::string m_display;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace testing_support

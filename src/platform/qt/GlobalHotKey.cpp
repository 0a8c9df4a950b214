/*
 * Grabs one key on the X11 root window and calls a callback when it is pressed. Register maps the
 * keysym to a key code, grabs that code under each lock-key combination, then installs the object
 * as a native event filter. nativeEventFilter matches key presses on the root against the stored
 * code. Unregister reverses both steps, and an m_keycode of 0 marks that nothing is held.
 */
#include "platform/qt/GlobalHotKey.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {

// The lock keys do not count as modifiers: the key is grabbed with every combination of them.
constexpr std::uint16_t kLockCombinations[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Null without an application or when Qt does not run on X11, which makes Register fail.
xcb_connection_t* Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The first key code whose keysyms include keysym; 0 when none does.
std::uint8_t KeycodeOf(xcb_connection_t* connection, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection,
        xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    // The reply lists perKey keysyms for each code in turn: with min keycode 8 and 4 per key, a
    // match at index 10 gives code 8 + 10/4 = 10.
    const int perKey = reply->keysyms_per_keycode;
    std::uint8_t keycode = 0;
    for (int i = 0; perKey > 0 && i < length && !keycode; ++i)
        if (keysyms[i] == keysym)
            keycode = static_cast<std::uint8_t>(first + i / perKey);
    std::free(reply);
    return keycode;
}

} // namespace

CGlobalHotKey::CGlobalHotKey(std::function<void()> pressed) : m_pressed(std::move(pressed)) {}

CGlobalHotKey::~CGlobalHotKey() {
    Unregister();
}

bool CGlobalHotKey::Register(std::uint32_t keysym) {
    // Dropping any previous grab first lets Register be called again with another keysym.
    Unregister();
    xcb_connection_t* connection = Connection();
    if (!connection)
        return false;
    const std::uint8_t keycode = KeycodeOf(connection, keysym);
    if (!keycode)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    for (std::uint16_t modifiers : kLockCombinations) {
        // The checked request waits for the server's answer, so a grab that another client holds
        // shows up here.
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_grab_key_checked(connection, 0, root, modifiers, keycode,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            // Another client has the key: leave it to them entirely.
            std::free(error);
            // Releases every combination, the ones grabbed earlier in this loop among them, so no
            // partial grab stays.
            for (std::uint16_t undo : kLockCombinations)
                xcb_ungrab_key(connection, keycode, root, undo);
            xcb_flush(connection);
            return false;
        }
    }
    m_keycode = keycode;
    m_root = root;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void CGlobalHotKey::Unregister() {
    if (!m_keycode)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    if (xcb_connection_t* connection = Connection()) {
        for (std::uint16_t modifiers : kLockCombinations)
            xcb_ungrab_key(connection, m_keycode, m_root, modifiers);
        xcb_flush(connection);
    }
    m_keycode = 0;
}

bool CGlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit only marks events sent by another client, so it is masked off.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (press->detail != m_keycode || press->event != m_root)
        return false;
    m_pressed();
    // Returning true keeps the press from reaching Qt.
    return true;
}

} // namespace platform

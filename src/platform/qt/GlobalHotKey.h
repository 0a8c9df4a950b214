#pragma once
// A hot key for the whole desktop: a passive key grab on the X11 root window, so the key works
// whichever window has the focus. Display servers without such a grab (Wayland, offscreen) refuse
// it; the caller then handles the key in its own window.

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

namespace platform {

class CGlobalHotKey : public QAbstractNativeEventFilter {
public:
    explicit CGlobalHotKey(std::function<void()> pressed);
    ~CGlobalHotKey() override;
    CGlobalHotKey(const CGlobalHotKey&) = delete;
    CGlobalHotKey& operator=(const CGlobalHotKey&) = delete;

    // Grabs the key of the X keysym without modifiers (Caps Lock and Num Lock may be on). False
    // when there is no X11 display, no key carries the keysym, or another client holds the grab.
    bool Register(std::uint32_t keysym);
    // Releases the grab; also done on destruction.
    void Unregister();
    bool IsRegistered() const { return m_keycode != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> m_pressed;
    std::uint8_t m_keycode = 0;
    std::uint32_t m_root = 0;
};

} // namespace platform

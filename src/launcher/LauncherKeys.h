#pragma once
// Key rules of the launcher window, for key presses anywhere in it (the HTML area included).

namespace launcher {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyF1 = 112;
constexpr int kKeyF5 = 116;
constexpr int kKeyF12 = 123;

enum class KeyAction {
    Default,        // the key goes its normal way
    ToFocusControl, // only the focused control sees it: no dialog default or cancel action
    Reload,         // reload the HTML areas; the key goes no further
    Swallow,        // nobody sees the key
};

// `virtualKey`: the Windows key code (13 Enter, 27 Escape, 112..123 F1..F12).
KeyAction LauncherKeyAction(int virtualKey, bool ctrlHeld, bool shiftHeld);

} // namespace launcher

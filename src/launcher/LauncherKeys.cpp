#include "launcher/LauncherKeys.h"

namespace launcher {

KeyAction LauncherKeyAction(int virtualKey, bool ctrlHeld, bool shiftHeld) {
    // The companion's rules come first (Enter, Escape, F5), then those of its owner.
    if (virtualKey == kKeyEnter || virtualKey == kKeyEscape)
        return KeyAction::ToFocusControl;
    if (virtualKey == kKeyF5)
        return KeyAction::Reload;
    if (virtualKey >= kKeyF1 && virtualKey <= kKeyF12)
        return KeyAction::Swallow;
    if (ctrlHeld || shiftHeld)
        return KeyAction::Swallow;
    return KeyAction::Default;
}

} // namespace launcher

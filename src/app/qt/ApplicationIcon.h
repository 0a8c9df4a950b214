#pragma once
// The icon every window of the launcher carries (title bar, taskbar, window switcher), from the
// package.

namespace package {
class LauncherConfig;
}

namespace app {

// "config/icon.png" when the package has one; otherwise the logo "config/logo.png", centred on a
// transparent square so that a wide logo is not stretched. Nothing when the package has neither.
void SetApplicationIconFromPackage(const package::LauncherConfig& config);

} // namespace app

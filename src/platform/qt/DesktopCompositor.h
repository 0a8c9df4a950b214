#pragma once
// Whether the desktop blends windows with what lies behind them (per-pixel alpha is seen).

namespace platform {

// On X11: a compositing manager owns the screen's compositing selection. Elsewhere (Wayland, the
// offscreen platform) windows are always composed.
bool DesktopBlendsWindows();

} // namespace platform

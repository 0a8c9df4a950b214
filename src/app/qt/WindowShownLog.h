#pragma once
// Writes "<name> window shown" to the service log when a window is painted for the first time,
// so a player, a test or a benchmark can see from outside which window came up and when; and runs
// work that should wait until a window is up.

#include <functional>

class QWidget;

namespace app {

void LogWhenShown(QWidget& window, const char* name);
// Runs `action` on the main thread once the window's first paint is done (not when the window
// goes before it is painted).
void WhenFirstPainted(QWidget& window, std::function<void()> action);

} // namespace app

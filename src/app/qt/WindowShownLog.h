#pragma once
// Writes "<name> window shown" to the service log when a window is painted for the first time,
// so a player, a test or a benchmark can see from outside which window came up and when.

class QWidget;

namespace app {

void LogWhenShown(QWidget& window, const char* name);

} // namespace app

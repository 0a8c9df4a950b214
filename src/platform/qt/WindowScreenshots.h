#pragma once
// Saves a picture of every top-level window shortly after it is shown, for unattended runs
// (the demo under Xvfb) that want to show where they went.

#include <QString>

class QObject;

namespace platform {

// Pictures go to `folder` as NN-<window>.png: `delayMs` after each show, so movies have drawn,
// and for a window with a web page also as soon as that page has loaded (a login page may sign
// in by itself and end the window before the delay). A window's picture shows the windows it
// owns (the launcher's companion with its page) over it. Call once, after the application
// object exists; deleting the returned object ends the pictures.
QObject* InstallWindowScreenshots(const QString& folder, int delayMs = 2500);

} // namespace platform

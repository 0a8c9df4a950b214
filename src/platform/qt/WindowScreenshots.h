#pragma once
// Saves a picture of every top-level window shortly after it is shown, for unattended runs
// (the demo under Xvfb) that want to show where they went.

#include <QString>

namespace platform {

// Pictures go to `folder` as NN-<window>.png; `delayMs` after each show, so pages and movies
// have drawn. Call once, after the application object exists.
void InstallWindowScreenshots(const QString& folder, int delayMs = 2500);

} // namespace platform

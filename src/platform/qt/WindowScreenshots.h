#pragma once
// Saves pictures of the top-level windows, for unattended runs (the demo under Xvfb) that want
// to show where they went.

#include <QString>

class QObject;

namespace platform {

// Each shown window gets a picture in `folder` as NN-<window>.png, taken again every half second
// until `delayMs` after the show or after the last page loaded in it, so it holds the window's
// last look: movies have drawn, and a window that ends early (a login page that signs in by
// itself) is there as it was last seen.
// The windows a window owns (the launcher's companion with its page) are drawn over it, in its
// picture. Call once, after the application object exists; deleting the returned object ends
// the pictures.
QObject* InstallWindowScreenshots(const QString& folder, int delayMs = 2500);

} // namespace platform

#pragma once
// The HTTP caches that "clear the cache" empties: those of the web profiles the launcher really
// uses (the browser's and every game player's). Each owner registers its profile; nobody needs
// to know the others.

class QWebEngineProfile;

namespace platform {

// Adds a profile to those cleared; it leaves the set by itself when it is destroyed. Main thread.
void RegisterWebHttpCache(QWebEngineProfile* profile);

// Empties the HTTP cache of every registered profile; quietly does nothing when there is none.
void ClearWebHttpCache();

} // namespace platform

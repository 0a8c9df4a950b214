#pragma once
// The web engine's HTTP cache, the one the launcher's pages share: what "clear the cache" empties.

namespace platform {

// Empties the HTTP cache of the default web engine profile; quietly does nothing when there is
// no cache to clear.
void ClearWebHttpCache();

} // namespace platform

#pragma once
// Runs a blocking server loop until SIGINT or SIGTERM arrives, then stops it cleanly.

#include <functional>

namespace tool {

// `run` blocks until `stop` is called; the signal is taken on a thread of its own.
// Returns what `run` returned.
bool ServeUntilSignal(const std::function<bool()>& run, const std::function<void()>& stop);

} // namespace tool

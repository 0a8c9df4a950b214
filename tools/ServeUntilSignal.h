#pragma once
// Runs a blocking server loop until SIGINT or SIGTERM arrives, then stops it cleanly.

#include <functional>

namespace tool {

// Blocks SIGINT, SIGTERM and SIGUSR1 in the calling thread and in the threads it starts from now
// on, so that only the waiter of ServeUntilSignal receives them. Call it before starting the
// server's own threads.
void BlockServeSignals();

// `run` blocks until `stop` is called; the signal is taken on a thread of its own.
// Returns what `run` returned.
bool ServeUntilSignal(const std::function<bool()>& run, const std::function<void()>& stop);

} // namespace tool

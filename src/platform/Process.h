#pragma once
// Starting and ending processes, and asking the application to quit.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts `program` with `arguments` in a session of its own (no terminal, standard streams on
// /dev/null) and does not wait for it. False when it could not be started.
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments);

// Replaces how StartDetachedProcess starts programs (tests record instead); null restores it.
using ProcessStarter = std::function<bool(const std::string&, const std::vector<std::string>&)>;
void SetProcessStarter(ProcessStarter starter);

// When this process started, to the clock tick, never later than it did; the earliest time when
// that cannot be read.
std::chrono::system_clock::time_point ProcessStartTime();

// Ends the process at once, without running any more of the program.
[[noreturn]] void TerminateProcess(int exitCode);

// True on the process's main thread, the one that runs every window.
bool IsMainThread();

// Asks the application to leave every modal window and end. The GUI installs the handler; without
// one the request is only remembered. Like a quit message posted to the calling thread's own
// queue, only the main thread's request counts: from any other thread (the resource service's,
// which runs no window) it changes nothing and returns false.
void SetQuitHandler(std::function<void()> handler);
bool RequestQuit();
bool QuitRequested();

} // namespace platform

#pragma once
// Scheduling of background work that must never slow the game down.

namespace platform {

// Puts the calling thread (only it, not the process) in the idle I/O class, so its disk requests
// are served only when no one else wants the disk, and at the lowest CPU priority (nice 19).
// False when either could not be set; the thread then runs on at the priority it had.
bool LowerThisThreadPriority();

} // namespace platform

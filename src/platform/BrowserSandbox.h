#pragma once
// Whether the web engine's sandbox can start for this process. It needs user namespaces that an
// ordinary user may create and use; some systems forbid that (a kernel switch, or an AppArmor rule
// for programs without a profile of their own).

#include <string>

namespace platform {

// Empty when the sandbox can start, else why not. Call before any thread is started: the check
// forks a child that tries what the sandbox does.
std::string BrowserSandboxProblem();

} // namespace platform

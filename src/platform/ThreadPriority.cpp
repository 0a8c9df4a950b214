#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// From the kernel's ioprio interface (linux/ioprio.h is not shipped to user space everywhere).
constexpr int kIoprioWhoProcess = 1; // with id 0 or a thread id: that one thread
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassIdle = 3;
constexpr int kLowestNice = 19;

} // namespace

bool LowerThisThreadPriority() {
    const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
    const bool io =
        syscall(SYS_ioprio_set, kIoprioWhoProcess, thread, kIoprioClassIdle << kIoprioClassShift) == 0;
    // On Linux a thread id names that thread alone here, unlike POSIX's whole process.
    const bool cpu = setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kLowestNice) == 0;
    return io && cpu;
}

} // namespace platform

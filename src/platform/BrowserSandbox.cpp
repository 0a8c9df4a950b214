#include "platform/BrowserSandbox.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

enum Step : int { kOk = 0, kUserNamespace = 10, kIdentityMap = 11, kInnerNamespaces = 12 };

bool WriteFile(const char* path, const char* text, size_t length) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text, length) == ssize_t(length);
    close(fd);
    return written;
}

// In the child: what the engine's namespace sandbox does first. Only system calls here.
[[noreturn]] void TryInChild(uid_t uid, gid_t gid) {
    if (unshare(CLONE_NEWUSER) != 0)
        _exit(kUserNamespace);
    // A restricted namespace is created but grants nothing: mapping the identity is refused.
    char map[64];
    WriteFile("/proc/self/setgroups", "deny", 4);
    int length = snprintf(map, sizeof map, "%u %u 1\n", unsigned(uid), unsigned(uid));
    if (length <= 0 || !WriteFile("/proc/self/uid_map", map, size_t(length)))
        _exit(kIdentityMap);
    length = snprintf(map, sizeof map, "%u %u 1\n", unsigned(gid), unsigned(gid));
    if (length <= 0 || !WriteFile("/proc/self/gid_map", map, size_t(length)))
        _exit(kIdentityMap);
    if (unshare(CLONE_NEWPID | CLONE_NEWNET) != 0)
        _exit(kInnerNamespaces);
    _exit(kOk);
}

} // namespace

std::string BrowserSandboxProblem() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const pid_t child = fork();
    if (child < 0)
        return "the check could not start a process";
    if (child == 0)
        TryInChild(uid, gid);
    // The child makes a few system calls; a second is far more than it needs.
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 1000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "the check did not end";
        }
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
    case kOk:
        return {};
    case kUserNamespace:
        return "this user may not create user namespaces";
    case kIdentityMap:
        return "user namespaces are restricted for this program";
    case kInnerNamespaces:
        return "a user namespace may not hold process and network namespaces";
    default:
        return "the check ended abnormally";
    }
}

} // namespace platform

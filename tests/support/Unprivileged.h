#pragma once
// Checks of what a user without write rights meets. Root is stopped by no permission bit, so as
// root the check runs as "nobody" (a child process that drops its rights, or setpriv for a
// program); as another user it runs as that user.

#include <csignal>
#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

inline constexpr uid_t kNobody = 65534;

inline bool RunsAsRoot() {
    return geteuid() == 0;
}

// `argv` as a user who cannot write what root made.
inline std::vector<std::string> AsUnprivilegedUser(std::vector<std::string> argv) {
    if (!RunsAsRoot())
        return argv;
    std::vector<std::string> command{"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                                     "--regid=" + std::to_string(kNobody), "--clear-groups"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// The result of `check` run as a user who cannot write what root made; none when the rights
// could not be dropped or the check did not end within `timeoutMs`. Call it from a test without
// threads of its own (the child runs ordinary code after fork).
inline std::optional<bool> CheckAsUnprivilegedUser(const std::function<bool()>& check,
                                                   int timeoutMs = 10000) {
    if (!RunsAsRoot())
        return check();
    pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
                return std::nullopt;
            return WEXITSTATUS(status) == 0;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

} // namespace testing_support

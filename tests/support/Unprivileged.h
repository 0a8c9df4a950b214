#pragma once
// Checks of what a user without write rights meets. Root is stopped by no permission bit, so as
// root the check runs as the second user (a child process that drops its rights, or setpriv for
// a program); as another user it runs as that user.

#include "support/ForkedChild.h"

#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// `argv` as a user who cannot write what root made; none when there is no such user to be.
inline std::optional<std::vector<std::string>> AsUnprivilegedUser(std::vector<std::string> argv) {
    if (geteuid() != 0)
        return argv;
    std::string why;
    const std::optional<OtherUser> user = SecondUser(why);
    if (!user)
        return std::nullopt;
    std::vector<std::string> command{"/usr/bin/setpriv", "--reuid=" + std::to_string(user->uid),
                                     "--regid=" + std::to_string(user->gid), "--clear-groups"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// The result of `check` run as a user who cannot write what root made; none when there is no
// such user or the check did not end within `timeoutMs`. Call it from a test without threads of
// its own (the child runs ordinary code after fork).
inline std::optional<bool> CheckAsUnprivilegedUser(const std::function<bool()>& check,
                                                   int timeoutMs = 10000) {
    if (geteuid() != 0)
        return check();
    std::string why;
    const std::optional<OtherUser> user = SecondUser(why);
    if (!user)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0)
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    const int status = EndChild(pid, timeoutMs);
    if (status < 0 || status > 1)
        return std::nullopt;
    return status == 0;
}

} // namespace testing_support

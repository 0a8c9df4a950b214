#include "platform/SendFile.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/sendfile.h>

namespace platform {
namespace {

sigset_t PipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

// sendfile has no MSG_NOSIGNAL: SIGPIPE stays blocked on the sending thread (set once, so that a
// send costs no extra calls), and the one a vanished peer raised is taken off the thread.
void BlockPipeSignalOnThisThread() {
    thread_local bool blocked = false;
    if (blocked)
        return;
    const sigset_t set = PipeSignal();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    blocked = true;
}

void TakeBackPipeSignal() {
    const sigset_t set = PipeSignal();
    const timespec now{0, 0};
    while (sigtimedwait(&set, nullptr, &now) == SIGPIPE) {
    }
}

} // namespace

SendFileResult SendFileRange(int socket, int file, int64_t offset, int64_t count) {
    BlockPipeSignalOnThisThread();
    off_t at = static_cast<off_t>(offset);
    for (;;) {
        const ssize_t n = ::sendfile(socket, file, &at, static_cast<size_t>(count));
        if (n > 0)
            return {static_cast<int64_t>(n), 0};
        if (n == 0)
            return {0, count > 0 ? ENODATA : 0};
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EPIPE)
            TakeBackPipeSignal();
        return {0, error == EWOULDBLOCK ? EAGAIN : error};
    }
}

} // namespace platform

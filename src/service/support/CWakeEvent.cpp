#include "service/support/CWakeEvent.h"

#include <cstdint>
#include <cstdlib>
#include <sys/eventfd.h>
#include <unistd.h>

namespace norlib::sync {

CWakeEvent::CWakeEvent() : handle_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (handle_ < 0)
        std::abort();
}

CWakeEvent::~CWakeEvent() {
    close(handle_);
}

void CWakeEvent::Signal() {
    if (std::this_thread::get_id() == waiter_.load() || pending_.exchange(true))
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t wrote = write(handle_, &one, sizeof one);
}

void CWakeEvent::Consume() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(handle_, &count, sizeof count);
    // Cleared after draining: a signal racing with this either finds pending still set and is
    // seen by the pass that follows, or writes again and wakes the next wait.
    pending_.store(false);
}

} // namespace norlib::sync

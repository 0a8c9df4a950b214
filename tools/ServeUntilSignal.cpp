#include "ServeUntilSignal.h"

#include <csignal>
#include <pthread.h>
#include <thread>

namespace tool {

bool ServeUntilSignal(const std::function<bool()>& run, const std::function<void()>& stop) {
    // Block the signals in every thread so that only the waiter below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::thread waiter([&] {
        int received = 0;
        sigwait(&signals, &received);
        if (received != SIGUSR1)
            stop();
    });
    bool result = run();
    // The loop may have ended on its own: release the waiter.
    pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    return result;
}

} // namespace tool

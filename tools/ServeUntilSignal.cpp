#include "ServeUntilSignal.h"

#include <csignal>
#include <pthread.h>
#include <thread>

namespace tool {

namespace {

sigset_t ServeSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    return signals;
}

} // namespace

void BlockServeSignals() {
    sigset_t signals = ServeSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

bool ServeUntilSignal(const std::function<bool()>& run, const std::function<void()>& stop) {
    BlockServeSignals();
    sigset_t signals = ServeSignals();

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

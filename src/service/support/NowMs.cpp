#include "service/support/NowMs.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace norlib {
namespace {

uint32_t MonotonicTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

bool DebuggerAttached() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            traced = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return traced;
}

struct Clock {
    Clock() { Restart(MonotonicTicks); }
    void Restart(TickSource newSource) {
        source.store(newSource);
        start = newSource();
        last.store(start);
        wraps.store(0);
    }

    std::atomic<TickSource> source;
    uint32_t start = 0;
    std::atomic<uint32_t> last;
    std::atomic<uint64_t> wraps;
};

Clock& TheClock() {
    static Clock clock;
    return clock;
}

} // namespace

uint64_t NowMs() {
    Clock& clock = TheClock();
    uint32_t previous = clock.last.load();
    const uint32_t now = clock.source.load()();
    // Only the thread whose exchange saw the wrap counts it.
    if (clock.last.compare_exchange_strong(previous, now) && now < previous) {
        if (DebuggerAttached()) {
            std::fputs("请手动确认此处是否未发生BUG，而是系统真正的经过了49天的循环\n", stderr);
            std::raise(SIGTRAP);
        }
        clock.wraps.fetch_add(uint64_t{1} << 32);
    }
    return static_cast<uint64_t>(now) - clock.start + clock.wraps.load();
}

void SetTickSource(TickSource source) {
    TheClock().Restart(source ? source : MonotonicTicks);
}

} // namespace norlib

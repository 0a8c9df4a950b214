#pragma once
// Waits for a condition another thread or process brings about: checks it every `interval`
// until it holds or `limit` has passed, and once more at the end. `between` runs before each
// pause (to dispatch completions or wake a server loop). The one way tests wait: no sleep stands
// in for an event, and no wait is without a limit.

#include <chrono>
#include <thread>

namespace testing_support {

template <typename Condition, typename Between>
bool PollUntil(Condition condition, std::chrono::milliseconds limit, std::chrono::milliseconds interval,
               Between between) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        between();
        std::this_thread::sleep_for(interval);
    }
    return true;
}

template <typename Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10),
               std::chrono::milliseconds interval = std::chrono::milliseconds(2)) {
    return PollUntil(condition, limit, interval, [] {});
}

} // namespace testing_support

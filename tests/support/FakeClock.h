#pragma once
// Replaces the tick source behind norlib::NowMs for its lifetime; time moves only when told.

#include <cstdint>

namespace testing_support {

class FakeClock {
public:
    explicit FakeClock(uint32_t startTicks = 1000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void Advance(uint32_t ms);
    void SetTicks(uint32_t ticks);
};

} // namespace testing_support

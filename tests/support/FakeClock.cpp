#include "FakeClock.h"

#include "service/support/NowMs.h"

#include <atomic>

namespace testing_support {
namespace {

std::atomic<uint32_t> g_ticks{0};

uint32_t FakeTicks() {
    return g_ticks.load();
}

} // namespace

FakeClock::FakeClock(uint32_t startTicks) {
    g_ticks.store(startTicks);
    norlib::SetTickSource(&FakeTicks);
}

FakeClock::~FakeClock() {
    norlib::SetTickSource(nullptr);
}

void FakeClock::Advance(uint32_t ms) {
    g_ticks.fetch_add(ms);
}

void FakeClock::SetTicks(uint32_t ticks) {
    g_ticks.store(ticks);
}

} // namespace testing_support

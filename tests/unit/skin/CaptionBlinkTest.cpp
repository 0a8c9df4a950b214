#include "skin/CaptionBlink.h"

#include <gtest/gtest.h>

namespace {

struct FakeTimer : IBlinkTimer {
    void Start(int periodMs) override {
        running = true;
        period = periodMs;
        ++starts;
    }
    void Stop() override { running = false; }
    bool running = false;
    int period = 0;
    int starts = 0;
};

TEST(CaptionBlink, TicksBlankAndRestoreTheCaption) {
    FakeTimer timer;
    CCaptionBlink blink(timer);
    EXPECT_FALSE(blink.SetFlashing(true, "Pay").has_value());
    EXPECT_TRUE(timer.running);
    EXPECT_EQ(timer.period, 500);
    EXPECT_EQ(blink.OnTimer(), "");
    EXPECT_EQ(blink.OnTimer(), "Pay");
    EXPECT_EQ(blink.OnTimer(), "");
    EXPECT_TRUE(blink.Blanked());
}

TEST(CaptionBlink, StoppingRestoresAtOnce) {
    FakeTimer timer;
    CCaptionBlink blink(timer);
    blink.SetFlashing(true, "Pay");
    blink.OnTimer();
    auto restored = blink.SetFlashing(false, "");
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, "Pay");
    EXPECT_FALSE(timer.running);
    EXPECT_FALSE(blink.Blinking());
    EXPECT_FALSE(blink.SetFlashing(false, "Pay").has_value()); // not blinking: nothing to restore
}

TEST(CaptionBlink, RestartingWhileBlankedKeepsTheRealCaption) {
    FakeTimer timer;
    CCaptionBlink blink(timer);
    blink.SetFlashing(true, "Pay");
    blink.OnTimer(); // caption now blank
    auto restored = blink.SetFlashing(true, "");
    EXPECT_EQ(restored.value_or("?"), "Pay");
    EXPECT_EQ(timer.starts, 2);
    EXPECT_TRUE(timer.running);
    EXPECT_FALSE(blink.Blanked()); // a new blink starts with the caption shown
    EXPECT_EQ(blink.OnTimer(), "");
    EXPECT_EQ(blink.OnTimer(), "Pay");
}

} // namespace

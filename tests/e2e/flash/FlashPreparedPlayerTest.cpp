// A Flash control prepared hidden before its window exists: it is handed out once, its window
// adopts it, and the demo movie plays in it as in a control made on the spot, whether the
// preparation had finished or was still under way when the movie came.
#include "platform/qt/PreparedFlashPlayer.h"
#include "platform/qt/ShockwaveFlash.h"

#include "e2e/flash/FakeResourceService.h"
#include "e2e/flash/FlashTestEnvironment.h"
#include "e2e/flash/FlashTestStream.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace flash_test;

namespace {

constexpr int kStartMs = 60000; // page, wasm compile and first frame, under the sanitizers

// Adopts `control` into `window` and plays the demo in it until its resources arrived.
void PlayDemoIn(std::unique_ptr<platform::CShockwaveFlash> control, QWidget& window) {
    FakeResourceService service({{"texts/welcome.txt", "欢迎"}});
    RecordedEvents events;
    platform::CShockwaveFlash* adopted = control.release();
    adopted->Adopt(&window, QRect(10, 20, 640, 400), 170);
    EXPECT_EQ(adopted->parentWidget(), &window);
    EXPECT_EQ(adopted->geometry(), QRect(10, 20, 640, 400));
    EXPECT_EQ(adopted->ControlId(), 170);
    EXPECT_TRUE(adopted->isVisible());
    adopted->SetEvents(&events);
    adopted->SetSocketTarget(service.Port());
    ChunkedStream stream(WithHeader(DemoMovie()), 4096);
    ASSERT_TRUE(adopted->InitNew());
    ASSERT_TRUE(adopted->Load(stream));
    adopted->Play();
    ASSERT_TRUE(WaitUntil([&] { return !events.flashCalls.empty(); }, kStartMs));
    EXPECT_EQ(events.flashCalls.front(), JsCallClient({"3"}));
    EXPECT_FALSE(adopted->IsPreparedAhead()); // the movie took the player's place
    std::string reply;
    EXPECT_TRUE(adopted->CallFunction(
        "<invoke name=\"_InitGameParams\"><arguments><string>connectPort=" + std::to_string(service.Port()) +
            "&demoFiles=texts/welcome.txt</string></arguments></invoke>",
        &reply));
    ASSERT_TRUE(WaitUntil([&] { return !events.fsCommands.empty(); }, 20000));
    EXPECT_EQ(events.fsCommands.front().second,
              "arrived=1 failed=0 bytes=" + std::to_string(QByteArray("欢迎").size()));
    adopted->SetEvents(nullptr);
}

TEST(PreparedFlashPlayer, IsHandedOutOnceAndPlaysTheMovieInTheWindowThatAdoptsIt) {
    platform::PreparedFlashPlayer prepared;
    EXPECT_EQ(prepared.Take(), nullptr); // nothing prepared yet

    prepared.Prepare();
    const platform::CShockwaveFlash* held = prepared.Held();
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->isVisible());
    prepared.Prepare(); // one at a time
    EXPECT_EQ(prepared.Held(), held);
    ASSERT_TRUE(WaitUntil([&] { return held->IsPreparedAhead() || held->PrepareFailed(); }, kStartMs));
    EXPECT_TRUE(held->IsPreparedAhead());

    std::unique_ptr<platform::CShockwaveFlash> control = prepared.Take();
    EXPECT_EQ(control.get(), held);
    EXPECT_EQ(prepared.Take(), nullptr);
    EXPECT_EQ(prepared.Held(), nullptr);

    QWidget window;
    window.resize(800, 500);
    window.show();
    PlayDemoIn(std::move(control), window);
}

TEST(PreparedFlashPlayer, DiscardedControlIsGoneAndTheNextPrepareMakesANewOne) {
    platform::PreparedFlashPlayer prepared;
    prepared.Prepare();
    QPointer<const QWidget> first = prepared.Held();
    ASSERT_FALSE(first.isNull());
    prepared.Discard();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(prepared.Take(), nullptr);
    prepared.Prepare();
    EXPECT_NE(prepared.Held(), nullptr);
}

TEST(PreparedFlashPlayer, MovieArrivingWhilePreparingStillPlays) {
    platform::PreparedFlashPlayer prepared;
    prepared.Prepare();
    std::unique_ptr<platform::CShockwaveFlash> control = prepared.Take();
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->IsPreparedAhead());
    QWidget window;
    window.resize(800, 500);
    window.show();
    PlayDemoIn(std::move(control), window);
}

} // namespace

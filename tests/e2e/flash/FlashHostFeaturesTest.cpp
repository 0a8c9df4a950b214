// What a movie gets from the control beyond what launcher-preview shows: the launcher movie's
// rules (loaded without DisableLocalSecurity, it has its address and saved data like the game
// frame, but its loads keep the browser's rules, so a server without CORS headers does not answer
// it), and full screen asked for by the movie.
#include "platform/qt/ShockwaveFlash.h"

#include "e2e/flash/FlashTestEnvironment.h"
#include "e2e/flash/FlashTestStream.h"
#include "support/HttpServerThread.h"
#include "support/TempDir.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace flash_test;

namespace {

constexpr int kStartMs = 60000; // page, wasm compile and first frame, under the sanitizers

TEST(FlashHostFeatures, TheLauncherMoviesLoadsNeedCorsHeadersWhileAddressAndSavedDataWork) {
    const QString moviePath = qEnvironmentVariable("HOST_FEATURES_SWF");
    const std::vector<uint8_t> movie = MovieFile(moviePath);
    ASSERT_FALSE(movie.empty()) << qPrintable(moviePath);
    httplib::Server server;
    server.Get("/text", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("text", "text/plain");
    });
    testing_support::HttpServerThread thread(server);
    testing_support::TempDir storage;

    std::vector<std::string> traces;
    RecordedEvents events;
    platform::FlashPreview preview;
    preview.flashVars = QString::fromStdString("save=kept&net=" + thread.Url("/"));
    preview.onTrace = [&](const QString& text) { traces.push_back(text.toStdString()); };
    platform::CShockwaveFlash control;
    ASSERT_TRUE(control.Create("", true, QRect(0, 0, 320, 240), nullptr, 500));
    control.SetEvents(&events);
    control.SetPreview(preview);
    control.SetSavedDataFolder(storage.path().string());
    control.SetMovieFile("/opt/game/config/launcher.swf");
    ChunkedStream stream(WithHeader(movie), 4096);
    ASSERT_TRUE(control.InitNew());
    ASSERT_TRUE(control.Load(stream));
    control.Play();
    ASSERT_TRUE(WaitUntil([&] { return !events.fsCommands.empty(); }, kStartMs));

    EXPECT_EQ(traces,
              (std::vector<std::string>{"url file:///opt/game/config/launcher.swf", "text ioError",
                                        "bytes ioError", "picture ioError", "post ioError", "missing ioError",
                                        "file ioError", "relative ioError", "saved null", "kept 0",
                                        "flush flushed", "medium flushed", "big refused"}));
    EXPECT_EQ(events.fsCommands.front().first, "quit");
}

// A click at the middle of the player and an Esc, as the player's input widget gets them.
void Click(QWidget* input) {
    const QPointF middle(input->width() / 2.0, input->height() / 2.0);
    const QPointF global = input->mapToGlobal(middle);
    QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(input, &press);
    QCoreApplication::sendEvent(input, &release);
}

void PressEscape(QWidget* input) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &press);
    QCoreApplication::sendEvent(input, &release);
}

TEST(FlashHostFeatures, TheMoviesFullScreenButtonReachesTheOwnerAndEscLeavesIt) {
    const std::vector<uint8_t> movie = MovieFile(qEnvironmentVariable("HOST_FEATURES_SWF"));
    ASSERT_FALSE(movie.empty());
    std::vector<std::string> traces;
    std::vector<bool> asked;
    RecordedEvents events;
    platform::FlashPreview preview;
    preview.flashVars = QStringLiteral("fullscreen=1");
    preview.onTrace = [&](const QString& text) { traces.push_back(text.toStdString()); };
    platform::CShockwaveFlash control;
    ASSERT_TRUE(control.Create("", true, QRect(0, 0, 320, 240), nullptr, 170));
    control.SetPreview(preview);
    control.SetFullScreenHandler([&](bool fullScreen) { asked.push_back(fullScreen); });
    control.SetMovieFile("/opt/game/GameLoader.dat");
    ChunkedStream stream(WithHeader(movie), 4096);
    ASSERT_TRUE(control.InitNew());
    ASSERT_TRUE(control.Load(stream));
    control.Play();
    control.DisableLocalSecurity();
    ASSERT_TRUE(WaitUntil([&] { return traces.size() >= 2; }, kStartMs));
    QWidget* input = control.findChild<QWebEngineView*>()->focusProxy();
    ASSERT_NE(input, nullptr);

    Click(input);
    ASSERT_TRUE(WaitUntil([&] { return traces.size() >= 3; }, 20000));
    EXPECT_EQ(asked, std::vector<bool>{true});
    PressEscape(input);
    ASSERT_TRUE(WaitUntil([&] { return traces.size() >= 4; }, 20000));
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    EXPECT_EQ(traces,
              (std::vector<std::string>{"url file:///opt/game/GameLoader.dat", "fullscreen button",
                                        "fullscreen true fullScreenInteractive", "fullscreen false normal"}));
}

TEST(FlashHostFeatures, TypedAndInputMethodTextReachTheFocusedTextField) {
    const std::vector<uint8_t> movie = MovieFile(qEnvironmentVariable("HOST_FEATURES_SWF"));
    ASSERT_FALSE(movie.empty());
    std::vector<std::string> traces;
    platform::FlashPreview preview;
    preview.flashVars = QStringLiteral("input=1");
    preview.onTrace = [&](const QString& text) { traces.push_back(text.toStdString()); };
    platform::CShockwaveFlash control;
    ASSERT_TRUE(control.Create("", true, QRect(0, 0, 320, 240), nullptr, 170));
    control.SetPreview(preview);
    ChunkedStream stream(WithHeader(movie), 4096);
    ASSERT_TRUE(control.InitNew());
    ASSERT_TRUE(control.Load(stream));
    control.Play();
    ASSERT_TRUE(WaitUntil([&] { return traces.size() >= 2; }, kStartMs));
    QWidget* input = control.findChild<QWebEngineView*>()->focusProxy();
    ASSERT_NE(input, nullptr);
    Click(input); // the player takes the keyboard as a desktop player did once clicked

    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(input, &press);
    QCoreApplication::sendEvent(input, &release);
    ASSERT_TRUE(WaitUntil([&] { return traces.size() >= 3; }, 20000));
    QInputMethodEvent composing(QStringLiteral("zhong"), {});
    QCoreApplication::sendEvent(input, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中文输入"));
    QCoreApplication::sendEvent(input, &commit);
    WaitUntil([&] { return traces.back() == "input a中文输入"; }, 20000);
    EXPECT_EQ(traces.back(), "input a中文输入");
    EXPECT_EQ(traces.at(2), "input a");
}

} // namespace

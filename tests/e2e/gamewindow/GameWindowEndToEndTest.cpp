// The game window as a game start opens it: the demo movie, encrypted as the game frame, plays in
// the window's player control, gets the game parameters, changes the drawn title, goes to full
// screen and back and ends the window itself; before the game is ready, closing asks first.

#include "game/GameFrameCipher.h"
#include "game/qt/CGameDialog.h"
#include "package/LauncherConfig.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"
#include "unit/gamewindow_qt/DemoGamePackage.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class GameWindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string executable = dir / "launcher";
        ASSERT_TRUE(gamewindow_test::WriteDemoGamePackage(executable));
        ASSERT_TRUE(config.OpenPackage(executable));
        ASSERT_TRUE(config.LoadIni("config/cg.txt"));
        ASSERT_TRUE(config.LoadSettings({}));
        setup.localResourceDirectory = dir.path().string() + "/";
        setup.executablePath = executable;
        setup.currentFolder = dir.path().string();
        platform::SetProcessStarter([this](const std::string& program, const std::vector<std::string>&) {
            started.push_back(program);
            return true;
        });
    }
    void TearDown() override { platform::SetProcessStarter(nullptr); }

    void WriteGameFrame() {
        QFile movie(qEnvironmentVariable("FLASH_DEMO_SWF"));
        ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
        const QByteArray plain = movie.readAll();
        std::vector<std::uint8_t> encrypted(static_cast<size_t>(plain.size()));
        const package::LauncherSettings& settings = config.Settings();
        ASSERT_EQ(game::EncryptGameFrame(reinterpret_cast<const std::uint8_t*>(plain.data()),
                                         int(plain.size()), settings.aesKey.c_str(), encrypted.data()),
                  int(plain.size()));
        std::ofstream(dir / settings.swf, std::ios::binary)
            .write(reinterpret_cast<const char*>(encrypted.data()), std::streamsize(encrypted.size()));
    }

    testing_support::TempDir dir;
    testing_support::RecordingMessageBox messages;
    package::LauncherConfig config;
    tagGameDialogSetup setup;
    std::vector<std::string> started;
};

TEST_F(GameWindowEndToEnd, DemoGamePlaysAndEndsTheWindowItself) {
    WriteGameFrame();
    setup.gameParameters = "demoAuto=1";
    CGameDialog dialog(config, setup);
    bool wasFullScreen = false;
    std::string title;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        wasFullScreen = wasFullScreen || dialog.Logic().IsFullScreen();
        title = dialog.Logic().DrawnTitle();
    });
    watch.start(20);
    bool timedOut = false;
    QTimer::singleShot(90000, &dialog, [&] {
        timedOut = true;
        dialog.EndModal();
    });
    EXPECT_EQ(dialog.RunModal(), 1);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(dialog.Logic().Bridge().GameReady());
    EXPECT_EQ(title, config.Settings().title + "-Demo");
    EXPECT_TRUE(wasFullScreen);
    EXPECT_FALSE(dialog.Logic().IsFullScreen());
    EXPECT_TRUE(dialog.Logic().IsMaximised());
    // The game's own ending starts no new launcher and asks nothing.
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(GameWindowEndToEnd, ClosingBeforeTheGameIsReadyAsksAndRestartsTheLauncher) {
    // No game frame: the control stays empty and the game never becomes ready.
    CGameDialog dialog(config, setup);
    ASSERT_TRUE(dialog.OnInitDialog());
    messages.answer = platform::MessageResult::Cancel;
    dialog.close();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, config.Settings().closeMsg);
    EXPECT_EQ(messages.shown[0].caption, config.Settings().initname);
    EXPECT_TRUE(started.empty());

    messages.answer = platform::MessageResult::Ok;
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    EXPECT_EQ(dialog.RunModal(), 1);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(started, (std::vector<std::string>{platform::ExecutablePath()}));
}

} // namespace

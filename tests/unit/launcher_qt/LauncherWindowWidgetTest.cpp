#include "launcher/ILauncherHost.h"
#include "launcher/qt/CFlashDialog.h"
#include "launcher/qt/CLauncherStandardDlg.h"
#include "launcher/qt/CLauncherTranslucentDlg.h"
#include "launcher/qt/CWebBrowserEx.h"
#include "platform/qt/WindowScreenshots.h"
#include "skin/qt/CSkinButton.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"
#include "support/qt/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

std::vector<uint8_t> Png(const QImage& image) {
    return testing_support::PngBytes(image);
}

using testing_support::Grab;
using testing_support::Solid;

std::string DataPage(const QString& html) {
    return "data:text/html;charset=utf-8," + QUrl::toPercentEncoding(html).toStdString();
}

class FakeHost : public launcher::ILauncherHost {
public:
    FakeHost() {
        settings.title = "Demo";
        settings.version = "2.1";
        settings.gameheader = "client://loadgame|";
        settings.closeMsg = "Really quit?";
        settings.notityTitle = "Demo game";
        settings.notifyCloseTitle = "退出游戏";
        settings.logintexts = "LOGIN";
        settings.loginTextX = 110;
        settings.loginTextY = 160;
        auto link = [](int type, int x, int y, const std::string& url) {
            package::LinkEntry entry;
            entry.type = type;
            entry.x = x;
            entry.y = y;
            entry.width = 180;
            entry.height = 100;
            entry.url = url;
            return entry;
        };
        settings.links = {link(1, 110, 10, "_blank"), link(4, 110, 50, DataPage("<p>page</p>")),
                          link(3, 260, 10, "_blank"), link(2, 230, 10, "_blank")};
        for (int number : {1, 3, 4}) {
            items["config/" + std::to_string(number) + "_n.png"] = Png(Solid(20, 20, Qt::blue));
            items["config/" + std::to_string(number) + "_d.png"] = Png(Solid(20, 20, Qt::darkBlue));
        }
    }

    const package::LauncherSettings& Settings() const override { return settings; }
    bool LoadPackageBytes(const std::string& name, std::vector<uint8_t>& bytes) const override {
        if (ReadPackageItem(name, bytes))
            return true;
        ++missingItems;
        return false;
    }
    bool ReadPackageItem(const std::string& name, std::vector<uint8_t>& bytes) const override {
        auto it = items.find(name);
        if (it == items.end())
            return false;
        bytes = it->second;
        return true;
    }
    std::string ProgramPath() const override { return "/opt/demo/DemoLauncher.bin"; }
    void SetStartAddress(const std::string& address) override { startAddress = address; }
    int RunGameFlow() override {
        ++gameFlows;
        return 0;
    }
    int ShowLauncherWindow() override {
        ++launcherWindows;
        return 0;
    }
    bool IsAutorun() const override { return autorun; }
    void SetAutorun(bool value) override { autorun = value; }

    package::LauncherSettings settings;
    std::map<std::string, std::vector<uint8_t>> items;
    mutable int missingItems = 0;
    std::string startAddress;
    int gameFlows = 0;
    int launcherWindows = 0;
    bool autorun = false;
};

// The face: transparent on the left third, opaque red elsewhere.
QImage Face() {
    QImage face = Solid(300, 200, Qt::red);
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < 100; ++x)
            face.setPixelColor(x, y, QColor(0, 0, 0, 0));
    return face;
}

class LauncherWindowTest : public ::testing::Test {
protected:
    CLauncherStandardDlg* Companion() {
        return static_cast<CLauncherStandardDlg*>(dialog->GetControlDialog());
    }
    void Open() {
        dialog = std::make_unique<CLauncherTranslucentDlg>(host, Face(), nullptr);
        finished = std::make_unique<QSignalSpy>(dialog.get(), &QDialog::finished);
        dialog->show();
    }
    void TearDown() override {
        dialog.reset();
        // Deferred deletions (tray icon, pages) run before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeHost host;
    std::unique_ptr<CLauncherTranslucentDlg> dialog;
    std::unique_ptr<QSignalSpy> finished;
};

TEST_F(LauncherWindowTest, FaceShowsThroughTheKeyColourAndControlsAndLoginTextAreDrawn) {
    Open();
    CLauncherStandardDlg* companion = Companion();
    ASSERT_NE(companion, nullptr);
    // Before any page has loaded the login text is painted.
    ASSERT_FALSE(companion->PageShown());
    const QImage top = Grab(*companion);
    EXPECT_EQ(top.pixelColor(20, 100).alpha(), 0) << "the key colour is invisible";
    EXPECT_EQ(top.pixelColor(200, 30).alpha(), 0);
    EXPECT_EQ(top.pixelColor(115, 15), QColor(Qt::blue)) << "the link button is drawn";
    bool loginTextDrawn = false;
    for (int y = 160; y < 200 && !loginTextDrawn; ++y)
        for (int x = 110; x < 250 && !loginTextDrawn; ++x)
            loginTextDrawn = top.pixelColor(x, y) == QColor(Qt::black);
    EXPECT_TRUE(loginTextDrawn);

    const QImage face = Grab(*dialog);
    EXPECT_EQ(face.pixelColor(50, 100).alpha(), 0) << "transparent face pixels show what lies behind";
    EXPECT_EQ(face.pixelColor(200, 100), QColor(Qt::red));
    EXPECT_EQ(dialog->size(), QSize(300, 200));
    EXPECT_EQ(dialog->windowTitle(), "Demo V2.1");
    EXPECT_EQ(companion->windowTitle(), "Demo V2.1");

    // Buttons 201 (link), 203 (close), 202 (minimise); the page area stays hidden until its
    // first document completes.
    std::vector<int> ids;
    for (CSkinButton* button : companion->LinkButtons())
        ids.push_back(button->GetCommandId());
    EXPECT_EQ(ids, (std::vector<int>{201, 203, 202}));
    ASSERT_EQ(companion->HtmlAreas().size(), 1u);
    CWebBrowserEx* area = companion->HtmlAreas()[0];
    EXPECT_EQ(area->ControlId(), 150);
    EXPECT_EQ(area->geometry(), QRect(110, 50, 180, 100));
    EXPECT_TRUE(area->GetSilent());
    EXPECT_FALSE(area->UIController().GetScrollBars());
    EXPECT_EQ(area->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_TRUE(QTest::qWaitFor([&] { return companion->PageShown(); }, 60000));
    EXPECT_TRUE(area->isVisible());
}

// Unattended runs keep the launcher window's last look, face and loaded page in one picture (the
// window may end early: a login page that signs in by itself).
TEST_F(LauncherWindowTest, ScreenshotShowsTheFaceWithItsLoadedPage) {
    testing_support::TempDir shots;
    const QString folder = QString::fromStdString(shots.path().string());
    std::unique_ptr<QObject> screenshots(platform::InstallWindowScreenshots(folder, 60000));
    host.settings.links[1].url = DataPage("<body style='margin:0;background:#ff00ff'></body>");
    Open();
    QImage picture;
    const bool pagePictured = QTest::qWaitFor(
        [&] {
            const QStringList files =
                QDir(folder).entryList({QStringLiteral("*-CLauncherTranslucentDlg.png")}, QDir::Files);
            if (files.isEmpty())
                return false;
            picture = QImage(folder + QLatin1Char('/') + files[0]).convertToFormat(QImage::Format_ARGB32);
            return picture.size() == QSize(300, 200) && picture.pixelColor(200, 100) == QColor(Qt::magenta);
        },
        60000);
    ASSERT_TRUE(pagePictured) << "no picture of the face with its page in " << folder.toStdString();
    EXPECT_EQ(picture.pixelColor(200, 30), QColor(Qt::red)) << "the face shows through the key colour";
    EXPECT_EQ(picture.pixelColor(115, 15), QColor(Qt::blue)) << "the link button";
    EXPECT_EQ(picture.pixelColor(50, 100).alpha(), 0) << "the face's transparent part";
}

TEST_F(LauncherWindowTest, MissingButtonPictureStopsBuildingButTheWindowOpens) {
    host.items.erase("config/3_d.png");
    Open();
    CLauncherStandardDlg* companion = Companion();
    EXPECT_EQ(companion->LinkButtons().size(), 1u);
    EXPECT_EQ(companion->HtmlAreas().size(), 1u);
    EXPECT_EQ(host.missingItems, 1);
    EXPECT_TRUE(dialog->isVisible());
}

// Counts the key presses that reach a widget.
class KeyCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return false;
    }
};

TEST_F(LauncherWindowTest, EnterAndEscapeGoToTheFocusedControlFKeysAndModifiedKeysAreSwallowed) {
    Open();
    CLauncherStandardDlg* companion = Companion();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(companion));
    auto* field = new QLineEdit(companion);
    field->setGeometry(0, 0, 80, 20);
    field->show();
    KeyCounter counter;
    field->installEventFilter(&counter);
    QSignalSpy returns(field, &QLineEdit::returnPressed);

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool reaches;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, true},       {Qt::Key_B, Qt::ShiftModifier, false},
        {Qt::Key_C, Qt::ControlModifier, false}, {Qt::Key_F1, Qt::NoModifier, false},
        {Qt::Key_F12, Qt::NoModifier, false},    {Qt::Key_Return, Qt::NoModifier, true},
        {Qt::Key_Escape, Qt::NoModifier, true},  {Qt::Key_Return, Qt::ShiftModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int before = counter.presses;
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(counter.presses - before, c.reaches ? 1 : 0);
    }
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(returns.count(), 2);
    // Neither window takes Enter or Escape as accept or cancel.
    for (QWidget* window : {static_cast<QWidget*>(dialog.get()), static_cast<QWidget*>(companion)}) {
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Return);
    }
    QCoreApplication::processEvents(); // and anything they queued
    EXPECT_EQ(finished->count(), 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(companion->isVisible());

    // F5 takes the page area back to its start page; the key goes no further.
    CWebBrowserEx* area = companion->HtmlAreas()[0];
    const QUrl startPage(QString::fromStdString(host.settings.links[1].url));
    area->Navigate(DataPage("<p>elsewhere</p>"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return area->url() != startPage && area->url().scheme() == "data"; }, 60000));
    const int before = counter.presses;
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(counter.presses, before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->url() == startPage; }, 60000));
}

TEST_F(LauncherWindowTest, CloseButtonAsksFirstAndCancelLeavesEverything) {
    testing_support::RecordingMessageBox box;
    host.settings.initname.clear();
    Open();
    CLauncherStandardDlg* companion = Companion();
    box.answer = platform::MessageResult::Cancel;
    companion->OnCommand(203);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Really quit?");
    EXPECT_EQ(box.shown[0].caption, "DemoLauncher");
    EXPECT_EQ(box.shown[0].buttons, platform::MessageButtons::OkCancel);
    EXPECT_TRUE(box.shown[0].defaultIsSecond);
    EXPECT_EQ(finished->count(), 0);
    EXPECT_TRUE(dialog->isVisible());

    box.answer = platform::MessageResult::Ok;
    companion->OnCommand(203);
    ASSERT_EQ(finished->count(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(companion->isVisible());
}

TEST_F(LauncherWindowTest, StartedInTheTrayShowsOnlyTheIconUntilItIsClicked) {
    host.autorun = true;
    Open();
    CLauncherStandardDlg* companion = Companion();
    for (QWidget* window : {static_cast<QWidget*>(dialog.get()), static_cast<QWidget*>(companion)})
        EXPECT_TRUE(window->testAttribute(Qt::WA_DontShowOnScreen));
    ASSERT_NE(companion->TrayIcon(), nullptr);
    EXPECT_EQ(companion->TrayIcon()->toolTip(), "Demo game");

    companion->OnTrayActivated();
    EXPECT_FALSE(host.autorun);
    EXPECT_EQ(companion->TrayIcon(), nullptr);
    for (QWidget* window : {static_cast<QWidget*>(dialog.get()), static_cast<QWidget*>(companion)}) {
        EXPECT_FALSE(window->testAttribute(Qt::WA_DontShowOnScreen));
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(finished->count(), 0);
}

// The tray menu opens the log's folder and has one close item that ends the pair.
TEST_F(LauncherWindowTest, TrayMenuHasTheLogFolderAndOneCloseItemThatEndsThePair) {
    host.autorun = true;
    Open();
    CLauncherStandardDlg* companion = Companion();
    ASSERT_NE(companion->TrayMenu(), nullptr);
    const QList<QAction*> actions = companion->TrayMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "打开日志文件夹");
    EXPECT_EQ(actions[1]->text(), "退出游戏");
    actions[1]->trigger();
    ASSERT_EQ(finished->count(), 1);
    EXPECT_EQ(finished->at(0).at(0).toInt(), QDialog::Rejected);
    EXPECT_EQ(host.gameFlows, 0);
}

TEST_F(LauncherWindowTest, PageNavigatingToTheGameStartAddressStartsTheGame) {
    host.settings.links[1].url =
        DataPage("<script>setTimeout(function () { location.href = "
                 "'client://loadgame|http://127.0.0.1:1/game/start?user=a%20b#top'; }, 10);</script>");
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.gameFlows > 0; }, 60000));
    EXPECT_EQ(host.gameFlows, 1);
    EXPECT_EQ(host.startAddress, "http://127.0.0.1:1/game/start?user=a%20b#top");
    // The companion ends as OK does; the face closes with it.
    EXPECT_EQ(finished->count(), 1);
    EXPECT_EQ(Companion()->result(), QDialog::Accepted);
    EXPECT_FALSE(Companion()->HtmlAreas()[0]->isVisible());
}

TEST(FlashDialog, CoversTheScreenAndFollowsTheMovieCalls) {
    testing_support::RecordingMessageBox box;
    FakeHost host; // no "config/launcher.swf": the window stays empty
    CFlashDialog dialog(host, nullptr);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    EXPECT_EQ(dialog.geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(dialog.windowTitle(), "Demo");
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "读取图片失败");

    auto invoke = [](const std::string& name) {
        return "<invoke name=\"" + name + "\" returntype=\"xml\"/>";
    };
    for (const char* ignored : {"Quit", "!0", "!9", "ending"})
        dialog.OnFlashCall(invoke(ignored));
    dialog.OnFSCommand("Quit", "");
    EXPECT_EQ(finished.count(), 0);

    dialog.OnFlashCall(invoke("end"));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
    EXPECT_EQ(host.launcherWindows, 1);

    dialog.show();
    dialog.OnFSCommand("quit", "");
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(1).at(0).toInt(), QDialog::Rejected);

    dialog.show();
    dialog.OnFlashCall(invoke("quit"));
    ASSERT_EQ(finished.count(), 3);
    EXPECT_EQ(finished.at(2).at(0).toInt(), QDialog::Accepted);
    EXPECT_EQ(host.launcherWindows, 1);
}

} // namespace

// Mouse input goes through the window, as the platform delivers it: grabs, enter and leave,
// double clicks.
#define QTEST_QPA_MOUSE_HANDLING

#include "skin/qt/CSkinButton.h"
#include "skin/qt/SkinImages.h"

#include "support/qt/Pictures.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testing_support::PixelAt;
using testing_support::Solid;

const QColor kNormal(200, 0, 0);
const QColor kDown(0, 0, 200);
const QColor kOver(0, 200, 0);

class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(200, 100);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    std::unique_ptr<CSkinButton> MakeButton(std::uint32_t style = 0, QRect rect = QRect(10, 10, 40, 20)) {
        auto button = std::make_unique<CSkinButton>(QString(), style, rect, &host, 352);
        button->SetFaceBitmaps(Solid(40, 20, kNormal), Solid(40, 20, kDown), Solid(40, 20, kOver), {}, {}, {},
                               0, 0, 0);
        button->show();
        return button;
    }

    QWidget host;
};

TEST_F(SkinButtonTest, PressDragOffAndBackSwitchesFacesAndOnlyAReleaseOnItClicks) {
    auto button = MakeButton();
    QSignalSpy clicks(button.get(), &CSkinButton::clicked);
    EXPECT_EQ(PixelAt(*button, 20, 10), kNormal);

    QTest::mouseMove(&host, QPoint(30, 20));
    EXPECT_EQ(PixelAt(*button, 20, 10), kOver);
    QTest::mousePress(&host, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(PixelAt(*button, 20, 10), kDown);
    QTest::mouseMove(&host, QPoint(150, 80));
    EXPECT_EQ(PixelAt(*button, 20, 10), kNormal);
    QTest::mouseMove(&host, QPoint(35, 25));
    EXPECT_EQ(PixelAt(*button, 20, 10), kDown);
    QTest::mouseMove(&host, QPoint(150, 80));
    QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_EQ(clicks.count(), 0);

    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(30, 20));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 352);
    EXPECT_TRUE(button->hasFocus());
}

TEST_F(SkinButtonTest, SpaceClicksAndTogglesCheckBoxes) {
    auto push = MakeButton();
    auto box = MakeButton(kButtonStyleAutoCheckBox, QRect(60, 10, 40, 20));
    QSignalSpy clicks(push.get(), &CSkinButton::clicked);
    push->setFocus();
    QTest::keyClick(push.get(), Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(push.get(), Qt::Key_Return); // not the button's key
    EXPECT_EQ(clicks.count(), 1);

    box->setFocus();
    QTest::keyClick(box.get(), Qt::Key_Space);
    EXPECT_TRUE(box->GetCheck());
    EXPECT_EQ(PixelAt(*box, 20, 10), kDown); // a checked button shows its down face
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(70, 20));
    EXPECT_FALSE(box->GetCheck());
    QTest::mousePress(&host, Qt::LeftButton, {}, QPoint(70, 20));
    QTest::mouseMove(&host, QPoint(150, 80));
    QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_FALSE(box->GetCheck());
}

TEST_F(SkinButtonTest, PushButtonStaysUnchecked) {
    auto push = MakeButton();
    push->SetCheck(true);
    EXPECT_FALSE(push->GetCheck());
    EXPECT_EQ(PixelAt(*push, 20, 10), kNormal);
}

TEST_F(SkinButtonTest, CheckingARadioButtonUnchecksTheRestOfItsGroup) {
    std::unique_ptr<CSkinButton> radios[4];
    for (int i = 0; i < 4; ++i) {
        std::uint32_t style = kButtonStyleAutoRadio | (i == 0 || i == 3 ? kButtonStyleGroup : 0);
        radios[i] = MakeButton(style, QRect(5 + 45 * i, 10, 40, 20));
    }
    // The uncheck messages are posted: let each land before the next check.
    for (int i : {0, 3, 1}) {
        radios[i]->SetCheck(true);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(radios[0]->GetCheck());
    EXPECT_TRUE(radios[1]->GetCheck());
    EXPECT_TRUE(radios[3]->GetCheck()); // another group

    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(5 + 90 + 10, 20));
    QCoreApplication::processEvents();
    EXPECT_TRUE(radios[2]->GetCheck());
    EXPECT_FALSE(radios[1]->GetCheck());
    EXPECT_TRUE(radios[3]->GetCheck());
}

class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened.push_back(url.toString()); }

public:
    QStringList opened;
};

TEST_F(SkinButtonTest, EveryPressOpensTheLinkWithAmpersands) {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("skintest", &recorder, "open");
    auto button = MakeButton();
    button->SetLinkUrl("skintest://pay?a=1;b=2");
    EXPECT_EQ(button->GetLinkUrl(), "skintest://pay?a=1&b=2");

    QTest::mousePress(&host, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(recorder.opened, QStringList{"skintest://pay?a=1&b=2"}); // on the press, before release
    QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseDClick(&host, Qt::LeftButton, {}, QPoint(30, 20), 2000);
    EXPECT_EQ(recorder.opened.size(), 3);

    button->SetLinkUrl("_blank"); // no address: handed to the shell, which has nothing to open
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(30, 20), 2000);
    EXPECT_EQ(recorder.opened.size(), 3);
    QDesktopServices::unsetUrlHandler("skintest");
}

TEST_F(SkinButtonTest, DrawModesCutStretchOrTileTheFace) {
    QImage face = Solid(100, 50, kNormal);
    for (int y = 0; y < 50; ++y)
        for (int x = 50; x < 100; ++x)
            face.setPixelColor(x, y, kDown);
    auto button = MakeButton();

    button->SetFaceBitmaps(face, {}, {}, {}, {}, {}, 0, 0, 0);
    EXPECT_EQ(PixelAt(*button, 39, 19), kNormal); // 1:1, cut at the button's edge
    button->SetFaceBitmaps(face, {}, {}, {}, {}, {}, 1, 0, 0);
    EXPECT_EQ(PixelAt(*button, 5, 5), kNormal);
    EXPECT_EQ(PixelAt(*button, 35, 15), kDown); // stretched onto the button

    QImage tile = Solid(6, 6, kNormal);
    tile.setPixelColor(0, 0, kOver);
    button->SetFaceBitmaps(tile, {}, {}, {}, {}, {}, 2, 0, 0);
    QImage grabbed = testing_support::Grab(*button);
    EXPECT_EQ(grabbed.pixelColor(0, 0), kOver);
    EXPECT_EQ(grabbed.pixelColor(36, 18), kOver);
    EXPECT_EQ(grabbed.pixelColor(37, 18), kNormal);
}

TEST_F(SkinButtonTest, MaskShapesTheButtonAndHidesTheFaceWhereWhite) {
    QImage mask = Solid(30, 16, QColor(255, 0, 255));
    for (int y = 2; y < 8; ++y)
        for (int x = 4; x < 20; ++x)
            mask.setPixelColor(x, y, x < 12 ? Qt::black : Qt::white);
    auto button = MakeButton(0, QRect(10, 10, 60, 30));
    button->SetFaceBitmaps(Solid(40, 20, kNormal), {}, {}, {}, {}, mask, 0, 0, 0);
    EXPECT_EQ(button->size(), QSize(30, 16)); // draw mode 0 takes the mask's size
    EXPECT_EQ(button->mask(), QRegion(4, 2, 16, 6));
    QImage grabbed = testing_support::Grab(*button);
    EXPECT_EQ(grabbed.pixelColor(5, 3), kNormal);
    EXPECT_EQ(grabbed.pixelColor(15, 3), host.palette().color(QPalette::Window)); // the background shows

    button->SetFaceBitmaps(Solid(40, 20, kNormal), {}, {}, {}, {}, mask, 1, 0, 0);
    EXPECT_EQ(button->size(), QSize(30, 16));
}

TEST_F(SkinButtonTest, DisabledButtonUsesTheNormalFaceWithoutADisabledOne) {
    auto button = MakeButton();
    button->setEnabled(false);
    EXPECT_EQ(PixelAt(*button, 20, 2), kNormal);
    button->SetFaceBitmaps(Solid(40, 20, kNormal), {}, {}, Solid(40, 20, Qt::gray), {}, {}, 0, 0, 0);
    EXPECT_EQ(PixelAt(*button, 20, 2), QColor(Qt::gray));
}

TEST_F(SkinButtonTest, CaptionInTheLabelColourAndTooltip) {
    auto button = MakeButton(0, QRect(10, 10, 120, 40));
    button->SetFaceBitmaps(Solid(120, 40, Qt::black), {}, {}, {}, {}, {}, 1, 0, 0);
    button->SetCaption(QString::fromUtf8("■■■■"));
    const skin::ColorRef yellow = skin::MakeColorRef(255, 255, 0);
    EXPECT_EQ(button->SetLabelColor(yellow), skin::ToColorRef(button->palette().color(QPalette::ButtonText)));
    EXPECT_EQ(button->SetLabelColor(yellow), yellow);
    EXPECT_TRUE(
        testing_support::AreaHasColor(testing_support::Grab(*button), QRect(30, 5, 60, 30), Qt::yellow));
    button->SetTipText("Pay");
    EXPECT_EQ(button->toolTip(), "Pay");
}

TEST_F(SkinButtonTest, BlinkingBlanksTheCaptionAndStoppingRestoresIt) {
    auto button = MakeButton();
    button->SetCaption("Go");
    button->SetFlashing(true);
    EXPECT_EQ(button->GetCaption(), "Go");
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->GetCaption().isEmpty(); }, 3000));
    button->SetFlashing(false);
    EXPECT_EQ(button->GetCaption(), "Go");
}

} // namespace

#include "SkinButtonWidgetTest.moc"

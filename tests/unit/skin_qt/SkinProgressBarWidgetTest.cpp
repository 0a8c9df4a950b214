#include "skin/qt/CSkinProgressBar.h"

#include "support/qt/Pictures.h"

#include <gtest/gtest.h>

namespace {

using testing_support::Grab;
using testing_support::Solid;

const QColor kBack(11, 11, 4); // the loading window's 0x040B0B
const QColor kFill(30, 200, 60);

class SkinProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.SetBkColor(0x040B0B);
        bar.SetBarRange(0, 1000);
        bar.SetBarStep(250);
    }
    CSkinProgressBar bar;
};

TEST_F(SkinProgressBarTest, FillCoversThePercentInsideTheInset) {
    bar.resize(102, 16); // inner 100 x 14
    ASSERT_EQ(bar.SetFillBitmap(Solid(2, 14, kFill), true), 0);
    bar.SetBarPos(500);
    QImage image = Grab(bar);
    EXPECT_EQ(image.pixelColor(0, 8), kBack);
    EXPECT_EQ(image.pixelColor(1, 1), kFill);
    EXPECT_EQ(image.pixelColor(50, 14), kFill);
    EXPECT_EQ(image.pixelColor(51, 8), kBack);

    bar.SetBarPos(1000);
    image = Grab(bar);
    EXPECT_EQ(image.pixelColor(100, 8), kFill);
    EXPECT_EQ(image.pixelColor(101, 8), kBack);
    EXPECT_EQ(image.pixelColor(50, 15), kBack);

    bar.SetBarPos(0);
    EXPECT_EQ(Grab(bar).pixelColor(1, 8), kBack);
}

TEST_F(SkinProgressBarTest, NarrowTilesRepeatAcrossTheBarAndTheLastIsCut) {
    bar.resize(433, 16); // filled part 431 wide at 100 percent
    QImage tile = Solid(2, 14, Qt::red);
    for (int y = 0; y < 14; ++y)
        tile.setPixelColor(1, y, Qt::blue);
    bar.SetFillBitmap(tile, true);
    bar.SetBarPos(1000);
    QImage image = Grab(bar);
    EXPECT_EQ(image.pixelColor(1, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(2, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(430, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(431, 5), QColor(Qt::red)); // 216th tile, its second column cut
    EXPECT_EQ(image.pixelColor(432, 5), kBack);
}

TEST_F(SkinProgressBarTest, VerticalBarFillsFromTheBottom) {
    bar.setOrientation(Qt::Vertical);
    bar.resize(16, 102);
    bar.SetFillBitmap(Solid(14, 2, kFill), true);
    bar.SetBarPos(250);
    QImage image = Grab(bar);
    EXPECT_EQ(image.pixelColor(8, 100), kFill);
    EXPECT_EQ(image.pixelColor(8, 76), kFill);
    EXPECT_EQ(image.pixelColor(8, 75), kBack);
}

TEST_F(SkinProgressBarTest, BorderFramesTheBarAndThePercentIsCentredOnTheWholeControl) {
    bar.resize(200, 30);
    bar.SetFillBitmap(Solid(4, 4, Qt::blue), true);
    bar.SetBarPos(1000);
    bar.SetPercentColor(0xFFFFFF);
    EXPECT_FALSE(testing_support::AreaHasColor(Grab(bar), bar.rect(), Qt::white));
    bar.ShowPercentText(true);
    bar.SetBorder(true);
    QImage image = Grab(bar);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(199, 29), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(1, 1), kBack);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_TRUE(testing_support::AreaHasColor(image, QRect(85, 8, 30, 14), Qt::white));
    EXPECT_FALSE(testing_support::AreaHasColor(image, QRect(2, 2, 60, 26), Qt::white));
    EXPECT_FALSE(testing_support::AreaHasColor(image, QRect(140, 2, 58, 26), Qt::white));
}

TEST_F(SkinProgressBarTest, PlatformControlAgreesAndBadFillIsRefused) {
    bar.SetBarPos(1200);
    EXPECT_EQ(bar.value(), 1000);
    bar.SetBarPos(900);
    bar.StepBar();
    EXPECT_EQ(bar.value(), 150);
    EXPECT_EQ(bar.GetModel().Pos(), 150);

    bar.resize(102, 16);
    bar.SetBarPos(1000);
    EXPECT_EQ(bar.SetFillBitmap(QImage(), true), 1);
    EXPECT_FALSE(testing_support::AreaHasColor(Grab(bar), bar.rect(), kFill));
    EXPECT_EQ(bar.SetFillBitmap(Solid(2, 14, kFill), false), 0);
    EXPECT_EQ(bar.SetFillBitmap(std::nullopt, true), 0); // back to the plain painting
    EXPECT_FALSE(testing_support::AreaHasColor(Grab(bar), bar.rect(), kFill));
}

} // namespace

#include "package/qt/PackagePictures.h"
#include "support/RecordingMessageBox.h"

#include "LoadingPackage.h"

#include <gtest/gtest.h>

namespace {

TEST(PackagePicturesTest, LoadsDecodesAndReportsMissingItems) {
    package_fixtures::TempDir dir;
    testing_support::RecordingMessageBox boxes;
    package_fixtures::WriteBytes(
        dir / "Launcher",
        package_fixtures::Concat(
            package_fixtures::ReadBytes("/bin/true"),
            package_fixtures::MakeZip(
                {{"config/a.png", loading_test::Png(loading_test::Solid(3, 2, QColor(1, 2, 3, 128)))},
                 {"config/broken.png", "not a picture"}})));
    package::LauncherConfig config;
    ASSERT_TRUE(config.OpenPackage((dir / "Launcher").string()));

    QImage image, picture;
    ASSERT_TRUE(package::LoadPackageImage(config, "config/a.png", image));
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixelColor(2, 1), QColor(1, 2, 3, 128));
    ASSERT_TRUE(package::LoadPackagePicture(config, "config/a.png", picture));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(boxes.shown.empty());

    // An item that is no picture fails quietly; a missing one says so.
    EXPECT_FALSE(package::LoadPackageImage(config, "config/broken.png", image));
    EXPECT_FALSE(package::LoadPackagePicture(config, "config/broken.png", picture));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(package::LoadPackageImage(config, "config/A.png", image));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "读取图片失败：config/A.png");
    EXPECT_EQ(boxes.shown[0].caption, "启动失败");
}

TEST(PackagePicturesTest, CropBitmapCutsTheRegionAndPadsOutside) {
    QImage source = loading_test::Solid(10, 10, Qt::blue);
    source.setPixelColor(8, 9, Qt::red);
    QImage piece = package::CropBitmap(source, 8, 9, 4, 3);
    ASSERT_EQ(piece.size(), QSize(4, 3));
    EXPECT_EQ(piece.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(piece.pixelColor(1, 0), QColor(Qt::blue));
    EXPECT_EQ(piece.pixel(2, 0), 0u);
    EXPECT_EQ(piece.pixel(0, 1), 0u);
    EXPECT_TRUE(package::CropBitmap(source, 0, 0, 0, 5).isNull());
}

} // namespace

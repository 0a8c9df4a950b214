#include "package/LauncherConfig.h"

#include "support/RecordingMessageBox.h"
#include "unit/package/PackageFixtures.h"

#include <gtest/gtest.h>

using namespace package_fixtures;
using package::LauncherConfig;

namespace {

const char* kSettings = "[global]\nlinkCount=1\naesKey=0123456789abcdef\n[link1]\ntype=4\nurl=http://page\n";

class LauncherConfigTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
        auto path = dir / name;
        WriteBytes(path, bytes);
        return path;
    }

    // The single message box shown, as "caption|text"; empty when none was shown.
    std::string Shown() const {
        if (boxes.shown.empty())
            return "";
        EXPECT_EQ(boxes.shown.size(), 1u);
        return boxes.shown[0].caption + "|" + boxes.shown[0].text;
    }

    TempDir dir;
    testing_support::RecordingMessageBox boxes;
    LauncherConfig config;
};

TEST_F(LauncherConfigTest, OpensThePackageBehindElfAndPeImages) {
    const Bytes zip = MakeZip({{"config/cg.txt", kSettings}, {"config/main1.png", "picture"}});
    const std::pair<const char*, Bytes> images[] = {
        {"elf", OwnExecutable()}, {"pe32", MakePe(false)}, {"pe32plus", MakePe(true)}};
    for (const auto& [name, image] : images) {
        SCOPED_TRACE(name);
        LauncherConfig opened;
        ASSERT_TRUE(opened.OpenPackage(Write(name, Concat(image, zip)).string()));
        Bytes item;
        ASSERT_TRUE(opened.ReadItem("config/main1.png", item));
        EXPECT_EQ(std::string(item.begin(), item.end()), "picture");
        EXPECT_FALSE(opened.ReadItem("CONFIG/MAIN1.PNG", item));
        ASSERT_TRUE(opened.LoadIni("config/cg.txt"));
        ASSERT_TRUE(opened.LoadSettings({}));
        EXPECT_EQ(opened.Settings().links.at(0).url, "http://page");
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LauncherConfigTest, OpeningFailuresShowTheirMessage) {
    const Bytes pe = MakePe(true);
    const Bytes elf = OwnExecutable();
    const Bytes zip = MakeZip({{"config/cg.txt", kSettings}});
    struct Case {
        const char* name;
        Bytes bytes;
        const char* shown;
    } cases[] = {
        {"empty file", {}, "启动失败|CreateMapFile fail"},
        {"nothing appended to ELF", elf, "启动失败|没有附加配置文件,请打包配置文件"},
        {"nothing appended to PE", pe, "启动失败|没有附加配置文件,请打包配置文件"},
        {"truncated PE header", Bytes(pe.begin(), pe.begin() + 0x100),
         "启动失败|没有附加配置文件,请打包配置文件"},
        {"truncated ELF header", Bytes(elf.begin(), elf.begin() + 100),
         "启动失败|没有附加配置文件,请打包配置文件"},
        {"no executable at all", ToBytes("#!/bin/sh\necho hello\n"),
         "启动失败|没有附加配置文件,请打包配置文件"},
        {"garbage appended", Concat(pe, ToBytes(std::string(3000, 'g'))), "启动失败|OpenZip失败"},
        {"truncated archive appended", Concat(pe, Bytes(zip.begin(), zip.end() - 30)),
         "启动失败|OpenZip失败"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        LauncherConfig failing;
        EXPECT_FALSE(failing.OpenPackage(Write("case", c.bytes).string()));
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_FALSE(failing.IsPackageOpen());
    }
}

TEST_F(LauncherConfigTest, UnopenableFileFailsSilently) {
    EXPECT_FALSE(config.OpenPackage((dir / "missing").string()));
    EXPECT_FALSE(config.OpenPackage(dir.path().string())); // a folder
    EXPECT_EQ(Shown(), "");
}

TEST_F(LauncherConfigTest, OwnExecutableWithoutPackageIsRefused) {
    EXPECT_FALSE(config.OpenPackage());
    EXPECT_EQ(Shown(), "启动失败|没有附加配置文件,请打包配置文件");
}

TEST_F(LauncherConfigTest, MissingItemsShowTheirMessages) {
    Bytes zip = MakeZip({{"config/other.txt", "x"}});
    ASSERT_TRUE(config.OpenPackage(Write("packaged", Concat(MakePe(false), zip)).string()));
    EXPECT_FALSE(config.LoadIni("config/cg.txt"));
    EXPECT_EQ(Shown(), "启动失败|读取ini文件失败");
    boxes.shown.clear();
    Bytes picture{9};
    EXPECT_FALSE(config.LoadPackageBytes("config/main1.png", picture));
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(Shown(), "启动失败|读取图片失败：config/main1.png");
    boxes.shown.clear();
    EXPECT_TRUE(config.LoadPackageBytes("config/other.txt", picture));
    EXPECT_EQ(Shown(), "");
}

TEST_F(LauncherConfigTest, SettingsChecksEndStartUp) {
    struct Case {
        const char* text;
        bool ok;
        const char* shown;
    } cases[] = {
        {kSettings, true, ""},
        {"[global]\nlinkCount=1\naesKey=0123456789abcde\n", false, "load fail|len error"},
        {"[global]\nlinkCount=1\n", true, ""}, // the default key has 16 bytes
        {"[global]\nlinkCount=0\naesKey=0123456789abcdef\n", false, ""},
        {"[global]\naesKey=0123456789abcdef\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.shown.clear();
        LauncherConfig loaded;
        Bytes zip = MakeZip({{"config/cg.txt", c.text}});
        ASSERT_TRUE(loaded.OpenPackage(Write("packaged", Concat(MakePe(false), zip)).string()));
        ASSERT_TRUE(loaded.LoadIni("config/cg.txt"));
        EXPECT_EQ(loaded.LoadSettings({}), c.ok);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(LauncherConfigTest, ClosedPackageReadsNothing) {
    Bytes zip = MakeZip({{"config/cg.txt", kSettings}});
    ASSERT_TRUE(config.OpenPackage(Write("packaged", Concat(MakePe(false), zip)).string()));
    config.ClosePackage();
    Bytes item;
    EXPECT_FALSE(config.ReadItem("config/cg.txt", item));
    EXPECT_TRUE(config.ItemNames().empty());
}

} // namespace

// Packages made by launcher-tool pack, by Info-ZIP zip and by Python's zipfile, read back the
// way the launcher reads them, and the publisher's inspect report on them.
#include "package/LauncherConfig.h"
#include "platform/ExecutableImage.h"

#include "support/LauncherTool.h"
#include "support/RecordingMessageBox.h"
#include "unit/package/PackageFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace fs = std::filesystem;
using namespace package_fixtures;

namespace {

struct Result {
    int exitCode = -1;
    std::string output;
};

std::string Quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

Result RunShell(const std::string& command) {
    const auto ran = testing_support::RunProgram({"/bin/sh", "-c", command});
    return {ran.exitCode, ran.output};
}

class PackagedLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("LAUNCHER_SOURCE_DIR");
        const char* bin = std::getenv("LAUNCHER_BIN_DIR");
        ASSERT_TRUE(source && bin);
        tool = fs::path(bin) / "launcher-tool";
        ASSERT_TRUE(fs::exists(tool));
        fs::copy(fs::path(source) / "demo/package/config", dir / "config", fs::copy_options::recursive);
        // A small ELF executable to carry the packages.
        fs::copy_file("/bin/true", dir / "exe");
    }

    Result Tool(const std::string& arguments) const {
        return RunShell(Quote(tool) + " " + arguments + " 2>&1");
    }

    fs::path Pack(const std::string& name) const {
        fs::path out = dir / name;
        Result packed = Tool("pack --exe " + Quote(dir / "exe") + " --config " + Quote(dir / "config") +
                             " --out " + Quote(out));
        EXPECT_EQ(packed.exitCode, 0) << packed.output;
        return out;
    }

    // exe followed by the archive the shell command writes into archive.zip (run inside dir).
    fs::path Append(const std::string& name, const std::string& makeArchive) const {
        Result made = RunShell("cd " + Quote(dir.path()) + " && " + makeArchive + " 2>&1");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        fs::path out = dir / name;
        WriteBytes(out, Concat(ReadBytes(dir / "exe"), ReadBytes(dir / "archive.zip")));
        fs::remove(dir / "archive.zip");
        return out;
    }

    TempDir dir;
    fs::path tool;
};

TEST_F(PackagedLauncherTest, PackagesFromEveryZipWriterReadTheSame) {
    const fs::path packages[] = {
        Pack("packed"),
        Append("infozip", "zip -q -r -D -X archive.zip config"),
        Append("python", "python3 -c \"import zipfile, os\n"
                         "with zipfile.ZipFile('archive.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                         "    for name in sorted(os.listdir('config')): z.write('config/' + name)\""),
    };
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir / "config"))
        files.insert("config/" + entry.path().filename().string());

    testing_support::RecordingMessageBox boxes;
    for (const auto& package : packages) {
        SCOPED_TRACE(package.filename().string());
        package::LauncherConfig config;
        ASSERT_TRUE(config.OpenPackage(package.string()));
        auto names = config.ItemNames();
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), files);
        for (const auto& name : files) {
            Bytes item;
            ASSERT_TRUE(config.ReadItem(name, item)) << name;
            EXPECT_EQ(item, ReadBytes(dir / name)) << name;
        }
        ASSERT_TRUE(config.LoadIni("config/cg.txt"));
        ASSERT_TRUE(config.LoadSettings({}));
        EXPECT_EQ(config.Settings().links.size(), 7u);
        EXPECT_EQ(config.Settings().gameheader, "client://loadgame|");
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PackagedLauncherTest, PackWritesDeflatedUtf8EntriesBehindTheImageAndKeepsTheMode) {
    fs::path packed = Pack("packed");
    EXPECT_NE(fs::status(packed).permissions() & fs::perms::owner_exec, fs::perms::none);
    Bytes bytes = ReadBytes(packed);
    Bytes exe = ReadBytes(dir / "exe");
    ASSERT_EQ(platform::ExecutableImageEnd(bytes.data(), bytes.size()), exe.size());
    ASSERT_TRUE(std::equal(exe.begin(), exe.end(), bytes.begin()));
    ASSERT_EQ(std::string(bytes.begin() + exe.size(), bytes.begin() + exe.size() + 4), "PK\x03\x04");
    int entries = 0;
    for (std::size_t i = exe.size(); i + 30 < bytes.size(); ++i) {
        if (bytes[i] != 'P' || bytes[i + 1] != 'K' || bytes[i + 2] != 1 || bytes[i + 3] != 2)
            continue;
        ++entries;
        EXPECT_TRUE(bytes[i + 9] & 0x08) << "UTF-8 flag (bit 11) at central record " << entries;
        EXPECT_EQ(bytes[i + 10], 8) << "deflated";
    }
    EXPECT_EQ(entries, std::distance(fs::directory_iterator(dir / "config"), fs::directory_iterator()));

    // Packing a packaged file again replaces its package instead of stacking a second one.
    Result again = Tool("pack --exe " + Quote(packed) + " --config " + Quote(dir / "config") + " --out " +
                        Quote(dir / "repacked"));
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(fs::file_size(dir / "repacked"), bytes.size());
}

TEST_F(PackagedLauncherTest, PackRefusesBadArguments) {
    EXPECT_EQ(Tool("pack --exe " + Quote(dir / "exe")).exitCode, 2);
    EXPECT_EQ(Tool("pack --bogus x").exitCode, 2);
    EXPECT_EQ(Tool("pack --exe " + Quote(dir / "config/cg.txt") + " --config " + Quote(dir / "config") +
                   " --out " + Quote(dir / "out"))
                  .exitCode,
              1); // no executable
    EXPECT_EQ(Tool("pack --exe " + Quote(dir / "exe") + " --config " + Quote(dir / "nowhere") + " --out " +
                   Quote(dir / "out"))
                  .exitCode,
              1);
    EXPECT_EQ(Tool("pack --help").exitCode, 0);
}

// Checks the JSON report with Python's json module; the script's assertion text comes back.
Result CheckJson(const std::string& json, const std::string& assertions) {
    TempDir scratch;
    WriteBytes(scratch / "report.json", ToBytes(json));
    WriteBytes(scratch / "check.py",
               ToBytes("import json, sys\nr = json.load(open(sys.argv[1]))\n" + assertions));
    return RunShell("python3 " + Quote(scratch / "check.py") + " " + Quote(scratch / "report.json") +
                    " 2>&1");
}

TEST_F(PackagedLauncherTest, InspectReportsTheRecordAsJson) {
    Result report = Tool("inspect " + Quote(Pack("packed")) + " --json");
    ASSERT_EQ(report.exitCode, 0) << report.output;
    Result checked = CheckJson(report.output, R"(
assert r["problems"] == [], r["problems"]
assert r["gameheader"] == "client://loadgame|"
assert r["initname"] == "示例游戏"
assert r["minGameWidth"] == 1000 and r["minGameHeight"] == 640
assert r["aesKey"] == "*" * 16  # the frame key is never shown
assert r["port"] == 0  # the unfilled demo placeholder reads 0
assert r["BoPlaySwf"] is False and r["firstUrl"] == ""
assert len(r["links"]) == 7 and [l["type"] for l in r["links"]] == [1, 1, 1, 1, 4, 3, 2]
assert set(r["links"][4]) == {"url", "x", "y", "width", "height", "type"}
assert r["links"][4]["width"] == 900 and r["links"][5]["url"] == "_blank"
assert len(r["gamePics"]) == 19 and r["gamePics"][17]["x"] == 0 and r["gamePics"][18]["count"] == 8
assert r["gamePics"][9]["height"] == 27 and r["gamePics"][11]["width"] == 3
assert set(r["gameButtons"][0]) == {"x", "y", "type", "image", "color", "title", "url", "tips"}
assert r["gameButtons"][0]["x"] == -28 and r["gameButtons"][0]["type"] == 5
assert [m["type"] for m in r["menus"]] == [1, 2, 3, 4, 5]
assert len(r["tipMessages"]) == 5 and r["edgeImages"] == list(range(9, 17))
assert "config/cg.txt" in r["items"] and "config/main1.png" in r["items"]
)");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

TEST_F(PackagedLauncherTest, InspectReportsEveryRunTimeProblem) {
    fs::remove(dir / "config/main1.png");
    fs::remove(dir / "config/6_d.png");
    Bytes text = ReadBytes(dir / "config/cg.txt");
    std::string settings(text.begin(), text.end());
    settings += "[global]\naesKey=tooShort\nedgeImage8=30\n[gamebutton2]\nimage=0\n";
    WriteBytes(dir / "config/cg.txt", ToBytes(settings));
    Result report = Tool("inspect " + Quote(Pack("packed")) + " --json");
    EXPECT_EQ(report.exitCode, 1);
    Result checked = CheckJson(report.output, R"(
p = r["problems"]
assert any("aesKey is 8 bytes" in x for x in p), p
assert "edgeImage8 is 30, which names no gamePic section" in p, p
assert any(x.startswith("gamebutton2 image is 0") for x in p), p
assert "missing config/main1.png" in p and "missing config/6_d.png" in p, p
assert len(p) == 5, p
)");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;

    Result text_report = Tool("inspect " + Quote(dir / "packed"));
    EXPECT_EQ(text_report.exitCode, 1);
    EXPECT_NE(text_report.output.find("problems (5):"), std::string::npos) << text_report.output;
}

// What a player would meet at the launcher's start, each found by the launcher's own rule: the
// settings text gets the case's lines appended (a later key wins), or a picture is cut short.
TEST_F(PackagedLauncherTest, InspectAppliesTheLaunchersStartUpRules) {
    const Bytes demoSettings = ReadBytes(dir / "config/cg.txt");
    const Bytes face = ReadBytes(dir / "config/main1.png");
    struct Case {
        std::string appended;
        std::string problem;
        bool truncateFace = false;
    } cases[] = {
        {"[global]\nspid=../x\n", "spid is \"../x\": it must name folders below the launcher's folder (the "
                                  "launcher refuses to start)"},
        {"[global]\nspid=packed/res\n", "spid is \"packed/res\": its first folder has the launcher's own "
                                        "file name, \"packed\", so it cannot "
                                        "be created (the launcher refuses to start)"},
        {"[link5]\ntype=0\n", "no link of type 4 holds the login page and firstUrl names no start address: "
                              "the launcher window waits "
                              "for its page for ever"},
        {"[global]\ngameheader=\n", "gameheader \"\" matches the login page's own address "
                                    "\"http://127.0.0.1:@DEMO_PORT@/login/index.html\": the page "
                                    "itself would start the game (an endless loading window)"},
        {"[global]\nconnectPort=70000\n",
         "connectPort is 70000, outside 0 to 65336 (the launcher refuses to start)"},
        {"[global]\nminGameWidth=99999\n",
         "minGameWidth is 99999, outside 0 to 16384 (the launcher refuses to start)"},
        {"[global]\ntitle=\xd3\xce\xcf\xb7\n",
         "启动失败: 装载ini文件失败：config/cg.txt 不是 UTF-8 文本（第 "},
        {"", "config/main1.png does not decode as a picture (the launcher shows nothing of it)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        Bytes settings = demoSettings;
        settings.insert(settings.end(), c.appended.begin(), c.appended.end());
        WriteBytes(dir / "config/cg.txt", settings);
        WriteBytes(dir / "config/main1.png", c.truncateFace ? Bytes(face.begin(), face.begin() + 200) : face);
        fs::remove(dir / "packed");
        Result report = Tool("inspect " + Quote(Pack("packed")));
        EXPECT_EQ(report.exitCode, 1);
        EXPECT_NE(report.output.find("problems (1):\n  " + c.problem), std::string::npos) << report.output;
    }
}

TEST_F(PackagedLauncherTest, InspectReportsWhatStopsTheLauncher) {
    Result bare = Tool("inspect " + Quote(dir / "exe"));
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_NE(bare.output.find("启动失败: 没有附加配置文件,请打包配置文件"), std::string::npos)
        << bare.output;

    fs::remove(dir / "config/cg.txt");
    Result noSettings = Tool("inspect " + Quote(Pack("packed")) + " --json");
    EXPECT_EQ(noSettings.exitCode, 1);
    EXPECT_NE(noSettings.output.find("启动失败: 读取ini文件失败"), std::string::npos) << noSettings.output;

    EXPECT_EQ(Tool("inspect").exitCode, 2);
}

} // namespace

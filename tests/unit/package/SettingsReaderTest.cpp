#include "package/SettingsReader.h"

#include "package/IniDocument.h"
#include "package/LeadingInt.h"
#include "support/RecordingMessageBox.h"

#include <gtest/gtest.h>

#include <functional>

using package::LauncherSettings;

namespace {

LauncherSettings Read(const std::string& text, const std::vector<std::string>& arguments = {},
                      package::SettingsCounts* counts = nullptr) {
    package::IniDocument document;
    EXPECT_TRUE(document.Parse(text.data(), text.size()));
    LauncherSettings settings;
    package::ReadSettings(document, arguments, settings, counts);
    return settings;
}

TEST(ParseLeadingIntTest, ReadsTheLeadingDecimalInteger) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"42", 42},
        {"  -17", -17},
        {"+8", 8},
        {"1024 ;comment", 1024},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"0x1F", 0},
        {"\t7", 7},
        {"2147483647", 2147483647},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 2147483647},
        {"\r\n\v\f 11", 11}, // any C white space, as the game's requests may carry
        {"99999999999999999999999999", 2147483647},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(package::ParseLeadingInt(text), value) << '"' << text << '"';
    // Only the given length is read: versions arrive without a terminating zero.
    EXPECT_EQ(package::ParseLeadingInt(std::string_view("12345", 3)), 123);
}

TEST(SettingsReaderTest, AbsentKeysTakeTheirDefaults) {
    LauncherSettings s = Read("");
    EXPECT_EQ(s.minGameWidth, 800);
    EXPECT_EQ(s.minGameHeight, 600);
    EXPECT_EQ(s.loginWidth, 800);
    EXPECT_EQ(s.loginHeight, 600);
    EXPECT_EQ(s.port, 80);
    EXPECT_EQ(s.titleColor, 0xFFFFFFu);
    EXPECT_EQ(s.suffix, "cbp,swf,zip,txt,dat");
    EXPECT_EQ(s.spid, "tovb_qel");
    EXPECT_EQ(s.hashkey, "hashkey.txt");
    EXPECT_EQ(s.hashdicttxt, "hashdict.txt");
    EXPECT_EQ(s.hashdictzip, "hashdict.zip");
    EXPECT_EQ(s.swf, "GameLoader.dat");
    EXPECT_EQ(s.aesKey, "QzvTlemWbroPk.fu");
    EXPECT_EQ(s.edgeImages, (std::array<std::int32_t, 8>{9, 9, 9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(s.tipMessages, (std::array<std::string, 5>{}));
    EXPECT_TRUE(s.links.empty());
    EXPECT_FALSE(s.BoPlaySwf);
    EXPECT_EQ(s.cacheLimitMB, 0);
}

TEST(SettingsReaderTest, DialectEdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const LauncherSettings&)> check;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF[global]\nminGameWidth=1024\n",
         [](const LauncherSettings& s) { EXPECT_EQ(s.minGameWidth, 1024); }},
        {"trailing comment after a number", "[global]\nminGameWidth=1000 ;smallest width\n",
         [](const LauncherSettings& s) { EXPECT_EQ(s.minGameWidth, 1000); }},
        {"trailing comment stays in a text", "[global]\ntitle=Game ;note\n",
         [](const LauncherSettings& s) { EXPECT_EQ(s.title, "Game ;note"); }},
        {"key and section in capitals", "[GLOBAL]\nMINGAMEWIDTH=1100\n",
         [](const LauncherSettings& s) { EXPECT_EQ(s.minGameWidth, 1100); }},
        {"blank before =", "[global]\ninitname = Demo Game\n",
         [](const LauncherSettings& s) { EXPECT_EQ(s.initname, "Demo Game"); }},
        {"key given twice keeps the later value", "[global]\ntitle=first\nport=1\ntitle=second\nport=2\n",
         [](const LauncherSettings& s) {
             EXPECT_EQ(s.title, "second");
             EXPECT_EQ(s.port, 2);
         }},
        {"section given twice is merged", "[global]\ntitle=t\n[link1]\nx=1\n[global]\nversion=2.1\n",
         [](const LauncherSettings& s) {
             EXPECT_EQ(s.title, "t");
             EXPECT_EQ(s.version, "2.1");
         }},
        {"empty port is 0", "[global]\nport=\n", [](const LauncherSettings& s) { EXPECT_EQ(s.port, 0); }},
        {"cache bound in megabytes", "[global]\ncacheLimitMB=512 ;MB\n",
         [](const LauncherSettings& s) { EXPECT_EQ(s.cacheLimitMB, 512); }},
        {"empty text stays empty", "[global]\nspid=\n",
         [](const LauncherSettings& s) { EXPECT_EQ(s.spid, ""); }},
        {"CR LF lines, comments, lines without =", "; c\r\n# c\r\n[global]\r\nnoequals\r\n=x\r\ntitle=t\r\n",
         [](const LauncherSettings& s) { EXPECT_EQ(s.title, "t"); }},
        {"section name with blanks and trailing text", "[ global ] trailing\ntitle=t\n",
         [](const LauncherSettings& s) { EXPECT_EQ(s.title, "t"); }},
        {"missing edge picture", "[global]\nedgeImage1=1\nedgeImage2=2\nedgeImage4=4\n",
         [](const LauncherSettings& s) {
             EXPECT_EQ(s.edgeImages, (std::array<std::int32_t, 8>{1, 2, 9, 4, 9, 9, 9, 9}));
         }},
        {"flags count from 1", "[global]\nBoLihk=1\nBoRegedit=0\nBoPlaySwf=7\n",
         [](const LauncherSettings& s) {
             EXPECT_TRUE(s.BoLihk);
             EXPECT_FALSE(s.BoRegedit);
             EXPECT_TRUE(s.BoPlaySwf);
         }},
        {"tips in order, empty where absent", "[global]\ntipmsg1=a\ntipmsg3=c\ntipmsg5=e\n",
         [](const LauncherSettings& s) {
             EXPECT_EQ(s.tipMessages, (std::array<std::string, 5>{"a", "", "c", "", "e"}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(Read(c.text));
    }
}

TEST(SettingsReaderTest, RecordListsFollowTheirCounts) {
    LauncherSettings s =
        Read("[global]\nlinkCount=2\nmenuCount=1\npicCount=19\ngameButtonCount=2\n"
             "[link1]\ntype=4\nx=30\ny=70\nwidth=900\nheight=480\nurl=http://page\n"
             "[menu1]\ntitle=Relogin\ntype=1\n"
             "[gamePic5]\nx=left\ny=3\nwidth=4\nheight=5\ninterval=1\ncount=2\n"
             "[gamePic19]\nx=494\ncount=8\n"
             "[gamebutton2]\nx=-28\ny=3\ntype=5\nimage=1\ntitle=t\nurl=u\ntips=p\ncolor=255\n");
    ASSERT_EQ(s.links.size(), 2u);
    EXPECT_EQ(s.links[0].url, "http://page");
    EXPECT_EQ(s.links[0].type, 4);
    EXPECT_EQ(s.links[0].width, 900);
    EXPECT_EQ(s.links[1].url, "_blank"); // missing section: defaults
    EXPECT_EQ(s.links[1].type, 0);
    ASSERT_EQ(s.menus.size(), 1u);
    EXPECT_EQ(s.menus[0].title, "Relogin");
    ASSERT_EQ(s.gamePics.size(), 19u);
    EXPECT_EQ(s.gamePics[4].x, 0); // a word reads 0
    EXPECT_EQ(s.gamePics[4].count, 2);
    EXPECT_EQ(s.gamePics[5].width, 0); // gamePic6 absent: all zeros
    EXPECT_EQ(s.gamePics[18].x, 494);
    EXPECT_EQ(s.gamePics[18].count, 8);
    ASSERT_EQ(s.gameButtons.size(), 2u);
    EXPECT_EQ(s.gameButtons[0].color, 0xFFFFFF);
    EXPECT_EQ(s.gameButtons[0].url, "");
    EXPECT_EQ(s.gameButtons[1].x, -28);
    EXPECT_EQ(s.gameButtons[1].color, 255);
    EXPECT_EQ(s.gameButtons[1].tips, "p");
}

TEST(SettingsReaderTest, HugeOrNegativeCountsStayBounded) {
    package::SettingsCounts counts;
    LauncherSettings s = Read("[global]\nlinkCount=2000000000\nmenuCount=-5\npicCount=3\n", {}, &counts);
    EXPECT_EQ(s.links.size(), static_cast<std::size_t>(package::kMaxListEntries));
    EXPECT_TRUE(s.menus.empty());
    EXPECT_EQ(s.gamePics.size(), 3u);
    EXPECT_EQ(counts.linkCount, 2000000000);
    EXPECT_EQ(counts.menuCount, -5);
}

TEST(SettingsReaderTest, OverlongTextsAreCutWithoutSplittingCharacters) {
    const std::string chinese = "游"; // three bytes
    std::string title;
    for (int i = 0; i < 50; ++i)
        title += chinese; // 150 bytes
    LauncherSettings s = Read("[global]\ntitle=" + title + "\nspid=" + std::string(40, 'a') + "\naesKey=" +
                              std::string(40, 'k') + "\ngameheader=" + std::string(62, 'g') + chinese +
                              "\n[link1]\nurl=" + std::string(300, 'u') + "\n[global]\nlinkCount=1\n");
    EXPECT_EQ(s.title, title.substr(0, 126)); // 127 bytes would split the 43rd character
    EXPECT_EQ(s.spid, std::string(19, 'a'));
    EXPECT_EQ(s.aesKey, std::string(31, 'k'));
    EXPECT_EQ(s.gameheader, std::string(62, 'g'));
    EXPECT_EQ(s.links.at(0).url, std::string(255, 'u'));
}

TEST(SettingsReaderTest, StartPageComesFromASingleArgument) {
    struct Case {
        std::vector<std::string> arguments;
        std::string startPage;
    } cases[] = {
        {{}, ""},
        {{"http://example.com/page"}, "http://example.com/page"},
        {{"http://a", "http://b"}, ""},
        {{"/autorun"}, ""},
        {{"/AUTORUN"}, "/AUTORUN"},
        {{std::string(300, 'p')}, std::string(255, 'p')},
        {{std::string(254, 'p') + "页页"}, std::string(254, 'p') + "页"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        EXPECT_EQ(Read("[global]\nlinkCount=1\n", c.arguments).startPage, c.startPage);
    }
}

TEST(SettingsReaderTest, ValidationNeedsA16ByteKeyAndOneLink) {
    testing_support::RecordingMessageBox boxes;
    EXPECT_TRUE(package::ValidateSettings(Read("[global]\nlinkCount=1\n")));
    EXPECT_FALSE(package::ValidateSettings(Read("[global]\nlinkCount=0\n")));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(package::ValidateSettings(Read("[global]\nlinkCount=1\naesKey=123456789012345\n")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "len error");
    EXPECT_EQ(boxes.shown[0].caption, "load fail");
}

} // namespace

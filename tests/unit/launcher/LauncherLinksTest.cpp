#include "launcher/LauncherLinks.h"

#include "package/IniDocument.h"
#include "package/SettingsReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using launcher::LinkControlKind;

package::LauncherSettings DemoSettings() {
    const char* source = std::getenv("LAUNCHER_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/demo/package/config/cg.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string data = text.str();
    package::IniDocument document;
    EXPECT_TRUE(document.Parse(data.data(), data.size()));
    package::LauncherSettings settings;
    package::ReadSettings(document, {}, settings);
    return settings;
}

TEST(LauncherLinks, PackagedConfigurationBuildsFourLinkButtonsThePageCloseAndMinimise) {
    package::LauncherSettings settings = DemoSettings();
    std::vector<launcher::tagLinkControl> controls = launcher::BuildLinkControls(settings.links);
    ASSERT_EQ(controls.size(), 7u);
    struct Expected {
        LinkControlKind kind;
        int commandId;
        const char* normal;
    } expected[] = {
        {LinkControlKind::Button, 201, "config/1_n.png"},   {LinkControlKind::Button, 201, "config/2_n.png"},
        {LinkControlKind::Button, 201, "config/3_n.png"},   {LinkControlKind::Button, 201, "config/4_n.png"},
        {LinkControlKind::HtmlArea, 150, "config/5_n.png"}, {LinkControlKind::Button, 203, "config/6_n.png"},
        {LinkControlKind::Button, 202, "config/7_n.png"},
    };
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(controls[i].kind, expected[i].kind);
        EXPECT_EQ(controls[i].commandId, expected[i].commandId);
        EXPECT_EQ(launcher::ButtonImageName(controls[i].number, false), expected[i].normal);
        EXPECT_EQ(controls[i].link, &settings.links[i]);
    }
    EXPECT_EQ(launcher::ButtonImageName(6, true), "config/6_d.png");
    const launcher::tagLinkControl& page = controls[4];
    EXPECT_EQ(page.x, 30);
    EXPECT_EQ(page.y, 70);
    EXPECT_EQ(page.width, 900);
    EXPECT_EQ(page.height, 480);
    // A button takes its picture's size, not the link's.
    EXPECT_EQ(controls[0].width, 0);
}

TEST(LauncherLinks, HtmlAreasCountUpAndUnknownTypesBuildNothing) {
    std::vector<package::LinkEntry> links(5);
    links[0].type = 4;
    links[1].type = 0;
    links[2].type = 7;
    links[3].type = 4;
    links[4].type = 2;
    std::vector<launcher::tagLinkControl> controls = launcher::BuildLinkControls(links);
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0].commandId, 150);
    EXPECT_EQ(controls[1].commandId, 151);
    EXPECT_EQ(controls[1].number, 4);
    EXPECT_EQ(controls[2].commandId, 202);
    EXPECT_EQ(controls[2].number, 5);
}

// F5 takes each HTML area back to its own link's page, not every area to every link.
TEST(LauncherLinks, EachHtmlAreaReloadsItsOwnPage) {
    package::LauncherSettings settings;
    settings.links.resize(4);
    const char* urls[] = {"http://host/login", "http://host/button", "http://host/news", "http://host/x"};
    const int types[] = {4, 1, 4, 3};
    for (size_t i = 0; i < settings.links.size(); ++i) {
        settings.links[i].url = urls[i];
        settings.links[i].type = types[i];
    }
    EXPECT_EQ(launcher::HtmlAreaPages(settings),
              (std::vector<std::string>{"http://host/login", "http://host/news"}));
    settings.startPage = "http://other/page";
    EXPECT_EQ(launcher::HtmlAreaPages(settings),
              (std::vector<std::string>{"http://other/page", "http://other/page"}));
}

TEST(LauncherLinks, TextsAroundTheWindow) {
    package::LauncherSettings settings;
    settings.title = "示例游戏";
    settings.version = "1.0";
    EXPECT_EQ(launcher::LauncherTitle(settings), "示例游戏 V1.0");

    package::LinkEntry link;
    link.url = "http://host/login";
    EXPECT_EQ(launcher::StartPageFor(settings, link), "http://host/login");
    settings.startPage = "http://other/page";
    EXPECT_EQ(launcher::StartPageFor(settings, link), "http://other/page");
}

} // namespace

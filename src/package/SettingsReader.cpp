#include "package/SettingsReader.h"

#include "package/Utf8Text.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <string>

namespace package {

namespace {

constexpr const char* kGlobal = "global";
constexpr std::size_t kStartPageChars = 255;

// Reads keys of one section, cutting texts to their field size (one byte for the terminator).
class SectionReader {
public:
    SectionReader(const IniDocument& document, std::string section)
        : document_(document), section_(std::move(section)) {}

    std::string Text(const char* key, const char* defaultText, std::size_t fieldSize) const {
        return CutUtf8Bytes(document_.GetText(section_.c_str(), key, defaultText), fieldSize - 1);
    }
    std::string Text(const std::string& key) const {
        return document_.GetText(section_.c_str(), key.c_str(), "");
    }
    std::int32_t Int(const char* key, std::int32_t defaultValue) const {
        return document_.GetInt(section_.c_str(), key, defaultValue);
    }
    std::int32_t Int(const std::string& key, std::int32_t defaultValue) const {
        return Int(key.c_str(), defaultValue);
    }
    bool Flag(const char* key) const { return Int(key, 0) >= 1; }

private:
    const IniDocument& document_;
    std::string section_;
};

std::string Numbered(const char* pattern, int n) {
    return pattern + std::to_string(n);
}

int ListLength(std::int32_t count) {
    return std::clamp<std::int32_t>(count, 0, kMaxListEntries);
}

LinkEntry ReadLink(const IniDocument& document, int n) {
    SectionReader section(document, Numbered("link", n));
    LinkEntry link;
    link.x = section.Int("x", 0);
    link.y = section.Int("y", 0);
    link.width = section.Int("width", 0);
    link.height = section.Int("height", 0);
    link.type = section.Int("type", 0);
    link.url = section.Text("url", "_blank", 256);
    return link;
}

MenuEntry ReadMenu(const IniDocument& document, int n) {
    SectionReader section(document, Numbered("menu", n));
    MenuEntry menu;
    menu.title = section.Text("title", "", 32);
    menu.type = section.Int("type", 0);
    return menu;
}

GamePicEntry ReadGamePic(const IniDocument& document, int n) {
    SectionReader section(document, Numbered("gamePic", n));
    GamePicEntry pic;
    pic.x = section.Int("x", 0);
    pic.y = section.Int("y", 0);
    pic.width = section.Int("width", 0);
    pic.height = section.Int("height", 0);
    pic.interval = section.Int("interval", 0);
    pic.count = section.Int("count", 0);
    return pic;
}

GameButtonEntry ReadGameButton(const IniDocument& document, int n) {
    SectionReader section(document, Numbered("gamebutton", n));
    GameButtonEntry button;
    button.x = section.Int("x", 0);
    button.y = section.Int("y", 0);
    button.type = section.Int("type", 0);
    button.image = section.Int("image", 0);
    button.title = section.Text("title", "", 32);
    button.url = section.Text("url", "", 256);
    button.tips = section.Text("tips", "", 32);
    button.color = section.Int("color", 0xFFFFFF);
    return button;
}

} // namespace

void ReadSettings(const IniDocument& document, const std::vector<std::string>& arguments,
                  LauncherSettings& settings, SettingsCounts* counts) {
    SectionReader global(document, kGlobal);
    LauncherSettings s;
    SettingsCounts c;

    s.gameheader = global.Text("gameheader", "", 64);
    c.linkCount = global.Int("linkCount", 0);
    s.minGameWidth = global.Int("minGameWidth", 800);
    s.minGameHeight = global.Int("minGameHeight", 600);
    s.loginWidth = global.Int("loginWidth", 800);
    s.loginHeight = global.Int("loginHeight", 600);
    for (int i = 0; i < 8; ++i)
        s.edgeImages[i] = global.Int(Numbered("edgeImage", i + 1), 9);

    s.titleColor = static_cast<std::uint32_t>(global.Int("titleColor", 0xFFFFFF));
    s.title = global.Text("title", "", 128);
    s.firstUrl = global.Text("firstUrl", "", 128);
    s.BoRegedit = global.Flag("BoRegedit");
    s.BoLihk = global.Flag("BoLihk");
    s.notityTitle = global.Text("notityTitle", "", 64);
    s.notifyCloseTitle = global.Text("notifyCloseTitle", "", 64);
    s.initname = global.Text("initname", "", 64);
    s.suffix = global.Text("suffix", kDefaultSuffixList, 48);
    s.from = global.Text("from", "", 64);
    s.clearFlashTitle = global.Text("clearFlashTitle", "", 64);
    s.clearFlashMsg = global.Text("clearFlashMsg", "", 128);
    s.closeMsg = global.Text("closeMsg", "", 64);
    s.versionUrl = global.Text("versionUrl", "", 128);
    s.exeUrl = global.Text("exeUrl", "", 128);
    s.server = global.Text("server", "", 64);
    s.version = global.Text("version", "", 64);
    s.spid = global.Text("spid", "tovb_qel", 20);
    s.hashkey = global.Text("hashkey", "hashkey.txt", 32);
    s.hashdicttxt = global.Text("hashdicttxt", "hashdict.txt", 32);
    s.hashdictzip = global.Text("hashdictzip", "hashdict.zip", 32);
    s.BoPlaySwf = global.Flag("BoPlaySwf");
    s.swf = global.Text("swf", "GameLoader.dat", 32);
    s.aesKey = global.Text("aesKey", "QzvTlemWbroPk.fu", 32);
    s.updateKey = global.Text("updateKey", "", 64);
    s.ipEchoUrl = global.Text("ipEchoUrl", "", 256);

    s.port = global.Int("port", 80);
    c.menuCount = global.Int("menuCount", 0);
    s.logintexts = global.Text("logintexts", "", 64);
    s.loginTextX = global.Int("loginTextX", 0);
    s.loginTextY = global.Int("loginTextY", 0);
    s.logx = global.Int("logx", 0);
    s.logy = global.Int("logy", 0);
    s.titlex = global.Int("titlex", 0);
    s.titley = global.Int("titley", 0);
    s.connectPort = global.Int("connectPort", 0);
    for (int i = 0; i < 5; ++i)
        s.tipMessages[i] = global.Text(Numbered("tipmsg", i + 1));

    for (int n = 1; n <= ListLength(c.linkCount); ++n)
        s.links.push_back(ReadLink(document, n));
    for (int n = 1; n <= ListLength(c.menuCount); ++n)
        s.menus.push_back(ReadMenu(document, n));
    c.picCount = global.Int("picCount", 0);
    for (int n = 1; n <= ListLength(c.picCount); ++n)
        s.gamePics.push_back(ReadGamePic(document, n));
    c.gameButtonCount = global.Int("gameButtonCount", 0);
    for (int n = 1; n <= ListLength(c.gameButtonCount); ++n)
        s.gameButtons.push_back(ReadGameButton(document, n));

    if (arguments.size() == 1 && arguments[0] != "/autorun")
        s.startPage = CutUtf8Chars(arguments[0], kStartPageChars);

    settings = std::move(s);
    if (counts)
        *counts = c;
}

bool ValidateSettings(const LauncherSettings& settings) {
    if (settings.aesKey.size() != 16) {
        platform::ShowMessage("len error", "load fail");
        return false;
    }
    return !settings.links.empty();
}

} // namespace package

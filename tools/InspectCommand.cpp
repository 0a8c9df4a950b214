// launcher-tool inspect: opens a packaged launcher the way the launcher does and reports its
// items, its settings record and every problem the launcher would hit at run time.
#include "ToolCommand.h"

#include "package/LauncherConfig.h"
#include "package/PackageProblems.h"
#include "package/SettingsReader.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <string>

namespace {

// Message boxes of the package reader become problems of the report.
class CollectingMessageBox : public platform::IMessageBox {
public:
    platform::MessageResult Show(const platform::MessageRequest& request) override {
        messages.push_back(request.caption + ": " + request.text);
        return platform::MessageResult::Ok;
    }
    std::vector<std::string> messages;
};

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Builds one JSON object; values are already JSON text.
class JsonObject {
public:
    JsonObject& Raw(const char* key, const std::string& value) {
        text_ += (text_.empty() ? "{" : ",") + JsonString(key) + ":" + value;
        return *this;
    }
    JsonObject& Text(const char* key, const std::string& value) { return Raw(key, JsonString(value)); }
    JsonObject& Int(const char* key, long long value) { return Raw(key, std::to_string(value)); }
    JsonObject& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
    std::string Str() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

template <typename List, typename ToJson> std::string JsonArray(const List& list, ToJson toJson) {
    std::string out = "[";
    for (const auto& item : list)
        out += (out.size() > 1 ? "," : "") + toJson(item);
    return out + "]";
}

// The frame key is a secret: reports show its length, never its value.
std::string HiddenKey(const std::string& key) {
    return std::string(key.size(), '*');
}

std::string SettingsJson(const package::LauncherSettings& s, const std::vector<std::string>& items,
                         const std::vector<std::string>& problems) {
    using namespace package;
    JsonObject o;
    o.Text("gameheader", s.gameheader).Text("startPage", s.startPage);
    o.Raw("links", JsonArray(s.links, [](const LinkEntry& e) {
              return JsonObject()
                  .Text("url", e.url)
                  .Int("x", e.x)
                  .Int("y", e.y)
                  .Int("width", e.width)
                  .Int("height", e.height)
                  .Int("type", e.type)
                  .Str();
          }));
    o.Raw("gamePics", JsonArray(s.gamePics, [](const GamePicEntry& e) {
              return JsonObject()
                  .Int("x", e.x)
                  .Int("y", e.y)
                  .Int("width", e.width)
                  .Int("height", e.height)
                  .Int("interval", e.interval)
                  .Int("count", e.count)
                  .Str();
          }));
    o.Raw("gameButtons", JsonArray(s.gameButtons, [](const GameButtonEntry& e) {
              return JsonObject()
                  .Int("x", e.x)
                  .Int("y", e.y)
                  .Int("type", e.type)
                  .Int("image", e.image)
                  .Int("color", e.color)
                  .Text("title", e.title)
                  .Text("url", e.url)
                  .Text("tips", e.tips)
                  .Str();
          }));
    o.Int("logx", s.logx).Int("logy", s.logy).Int("titlex", s.titlex).Int("titley", s.titley);
    o.Text("title", s.title).Text("from", s.from).Text("initname", s.initname).Text("firstUrl", s.firstUrl);
    o.Bool("BoLihk", s.BoLihk).Bool("BoRegedit", s.BoRegedit);
    o.Text("notityTitle", s.notityTitle).Text("notifyCloseTitle", s.notifyCloseTitle);
    o.Text("clearFlashTitle", s.clearFlashTitle).Text("clearFlashMsg", s.clearFlashMsg);
    o.Text("versionUrl", s.versionUrl).Text("exeUrl", s.exeUrl).Int("port", s.port);
    o.Text("server", s.server).Text("version", s.version).Text("closeMsg", s.closeMsg).Text("spid", s.spid);
    o.Text("hashkey", s.hashkey).Text("hashdicttxt", s.hashdicttxt).Text("hashdictzip", s.hashdictzip);
    o.Text("aesKey", HiddenKey(s.aesKey))
        .Text("swf", s.swf)
        .Text("updateKey", s.updateKey)
        .Text("ipEchoUrl", s.ipEchoUrl)
        .Text("suffix", s.suffix)
        .Int("titleColor", s.titleColor);
    o.Int("minGameWidth", s.minGameWidth).Int("minGameHeight", s.minGameHeight);
    o.Int("loginWidth", s.loginWidth).Int("loginHeight", s.loginHeight).Bool("BoPlaySwf", s.BoPlaySwf);
    o.Int("connectPort", s.connectPort).Text("logintexts", s.logintexts);
    o.Int("loginTextX", s.loginTextX).Int("loginTextY", s.loginTextY);
    o.Raw("menus", JsonArray(s.menus, [](const MenuEntry& e) {
              return JsonObject().Text("title", e.title).Int("type", e.type).Str();
          }));
    o.Raw("tipMessages", JsonArray(s.tipMessages, JsonString));
    o.Raw("edgeImages", JsonArray(s.edgeImages, [](std::int32_t v) { return std::to_string(v); }));
    o.Raw("items", JsonArray(items, JsonString));
    o.Raw("problems", JsonArray(problems, JsonString));
    return o.Str();
}

void PrintText(const package::LauncherSettings& s, const std::vector<std::string>& items) {
    std::printf("items (%zu):\n", items.size());
    for (const auto& item : items)
        std::printf("  %s\n", item.c_str());
    std::printf("settings:\n  gameheader = %s\n  title = %s\n  version = %s\n  server = %s:%d\n",
                s.gameheader.c_str(), s.title.c_str(), s.version.c_str(), s.server.c_str(), s.port);
    std::printf("  spid = %s\n  swf = %s\n  aesKey = %s\n  connectPort = %d\n  game size = %dx%d\n",
                s.spid.c_str(), s.swf.c_str(), HiddenKey(s.aesKey).c_str(), s.connectPort, s.minGameWidth,
                s.minGameHeight);
    std::printf("  links = %zu, menus = %zu, gamePics = %zu, gameButtons = %zu\n", s.links.size(),
                s.menus.size(), s.gamePics.size(), s.gameButtons.size());
    for (std::size_t i = 0; i < s.links.size(); ++i)
        std::printf("  link%zu: type %d at (%d, %d) %s\n", i + 1, s.links[i].type, s.links[i].x, s.links[i].y,
                    s.links[i].url.c_str());
    std::printf("  edgeImages =");
    for (auto edge : s.edgeImages)
        std::printf(" %d", edge);
    std::printf("\n");
}

int RunInspect(const std::vector<std::string>& args) {
    std::string path;
    bool json = false;
    for (const auto& arg : args) {
        if (arg == "--json")
            json = true;
        else if (path.empty() && arg.rfind("--", 0) != 0)
            path = arg;
        else {
            std::fprintf(stderr, "inspect: unexpected argument \"%s\"\n", arg.c_str());
            return tool::kExitUsage;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "inspect: which packaged launcher?\n");
        return tool::kExitUsage;
    }

    CollectingMessageBox messages;
    platform::SetMessageBox(&messages);
    package::LauncherConfig config;
    bool opened = config.OpenPackage(path) && config.LoadIni("config/cg.txt");
    platform::SetMessageBox(nullptr);

    package::LauncherSettings settings;
    std::vector<std::string> items;
    std::vector<std::string> problems = messages.messages;
    if (opened) {
        package::SettingsCounts counts;
        package::ReadSettings(config.Document(), {}, settings, &counts);
        items = config.ItemNames();
        for (auto& problem : package::FindPackageProblems(settings, counts, items))
            problems.push_back(std::move(problem));
    } else if (problems.empty()) {
        problems.push_back("cannot open " + path);
    }

    if (json) {
        std::printf("%s\n", SettingsJson(settings, items, problems).c_str());
    } else {
        if (opened)
            PrintText(settings, items);
        std::printf(problems.empty() ? "no problems found\n" : "problems (%zu):\n", problems.size());
        for (const auto& problem : problems)
            std::printf("  %s\n", problem.c_str());
    }
    return problems.empty() ? tool::kExitOk : tool::kExitFailed;
}

} // namespace

LAUNCHER_TOOL_COMMAND(inspect, "inspect", "check a packaged launcher before shipping it",
                      "usage: launcher-tool inspect PACKAGED [--json]\n"
                      "\n"
                      "Opens the package appended to PACKAGED exactly as the launcher does, prints its\n"
                      "items and settings record, and lists every problem the launcher would hit at\n"
                      "run time: a package that cannot be found or opened, a missing or unreadable\n"
                      "config/cg.txt, an aesKey that is not 16 bytes, linkCount or connectPort below 1,\n"
                      "too few gamePic sections for the loading window, an edgeImage or gamebutton image\n"
                      "naming no gamePic section, and every picture the settings name that is missing.\n"
                      "--json prints one JSON object: the record's fields by name, \"items\" and\n"
                      "\"problems\". The frame key is shown as one \"*\" per byte.\n"
                      "exit codes: 0 no problems, 1 problems found, 2 usage error\n",
                      RunInspect);

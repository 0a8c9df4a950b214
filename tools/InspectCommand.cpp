// launcher-tool inspect: opens a packaged launcher the way the launcher does and reports its
// items, its settings record and every problem the launcher would hit at run time.
#include "DeploymentCheck.h"
#include "StartupProblems.h"
#include "ToolCommand.h"

#include "app/StartPath.h"

#include "package/FileHelpers.h"
#include "package/LauncherConfig.h"
#include "package/PackageProblems.h"
#include "package/SettingsKeys.h"
#include "package/SettingsReader.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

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

// The fields of a record by the names of their keys.
template <typename Record>
std::string RecordJson(const Record& record, std::span<const package::SettingsKey<Record>> keys,
                       JsonObject object = {}) {
    for (const auto& key : keys) {
        std::visit(
            [&](auto member) {
                const auto& value = record.*member;
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, std::string>)
                    object.Text(key.name, key.secret ? HiddenKey(value) : value);
                else if constexpr (std::is_same_v<Value, bool>)
                    object.Bool(key.name, value);
                else
                    object.Int(key.name, value);
            },
            key.field);
    }
    return object.Str();
}

std::string SettingsJson(const package::LauncherSettings& s, const std::vector<std::string>& items,
                         const std::vector<std::string>& problems) {
    JsonObject o;
    o.Text("startPage", s.startPage);
    package::ForEachListSection([&](const auto& list) {
        o.Raw(list.name,
              JsonArray(s.*list.list, [&](const auto& entry) { return RecordJson(entry, list.keys); }));
    });
    o.Raw("tipMessages", JsonArray(s.tipMessages, JsonString));
    o.Raw("edgeImages", JsonArray(s.edgeImages, [](std::int32_t v) { return std::to_string(v); }));
    o.Raw("items", JsonArray(items, JsonString));
    o.Raw("problems", JsonArray(problems, JsonString));
    return RecordJson(s, package::GlobalKeys(), o);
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

struct InspectOptions {
    std::string path;
    bool json = false;
    bool online = false;
    std::string start;
    int resources = 0;
    double timeoutSeconds = 30;
};

int RunInspect(const InspectOptions& options) {
    const std::string& path = options.path;
    const bool json = options.json;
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
        for (auto& problem : tool::FindStartupProblems(config, settings, package::FileNameOf(path)))
            problems.push_back(std::move(problem));
        if (options.online) {
            tool::DeploymentCheckOptions check;
            check.resources = options.resources;
            check.timeoutMs = static_cast<long>(options.timeoutSeconds * 1000);
            check.startAddress = options.start;
            if (check.startAddress.empty()) {
                app::StartPath start = app::ChooseStartPath(settings.firstUrl, {});
                if (start.kind == app::StartPath::GameFlow)
                    check.startAddress = start.startAddress;
            }
            if (check.startAddress.empty()) {
                std::fprintf(stderr,
                             "inspect: the package names no start address (firstUrl); give --start URL\n");
                return tool::kExitUsage;
            }
            for (auto& problem : tool::CheckDeployment(settings, check))
                problems.push_back(std::move(problem));
        }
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

std::function<int()> DefineInspect(CLI::App& command) {
    auto options = std::make_shared<InspectOptions>();
    command.footer("Opens the package appended to PACKAGED exactly as the launcher does, prints its\n"
                   "items and settings record, and lists every problem the launcher would hit at\n"
                   "run time: a package that cannot be found or opened, a missing or unreadable\n"
                   "config/cg.txt, an aesKey that is not 16 bytes, linkCount or connectPort below 1,\n"
                   "too few gamePic sections for the loading window, an edgeImage or gamebutton image\n"
                   "naming no gamePic section, and every picture the settings name that is missing.\n"
                   "It also applies the launcher's start-up rules: a cg.txt that is not UTF-8, a\n"
                   "number outside its limits (see docs/publishers.md), a spid the launcher refuses, a\n"
                   "missing login page or a gameheader its own address matches, and a picture that\n"
                   "does not decode.\n"
                   "--json prints one JSON object: the record's fields by name, \"items\" and\n"
                   "\"problems\". The frame key is shown as one \"*\" per byte.\n"
                   "--online checks the deployment the package points to: it asks the game server for\n"
                   "the start data as the loading window does (at firstUrl, or --start URL), fetches\n"
                   "the check file, the dictionary archive, the dictionary and the loader from the\n"
                   "content server, and reports check values out of step, an archive that differs from\n"
                   "the plain dictionary, and a loader that does not decrypt with aesKey to a SWF\n"
                   "movie; --resources N also fetches the first N dictionary entries and checks them.\n"
                   "With prefetchList set it fetches the list and reports every name the launcher will\n"
                   "skip: names missing from the dictionary and names the service refuses.\n"
                   "The update server's version file (server, port, versionUrl) must be reachable;\n"
                   "when it announces a newer version than the package's, the update (exeUrl) and\n"
                   "its signature (exeUrl.sig) must be served, the signature must verify with\n"
                   "updateKey, and the update's own package must carry the announced version, as\n"
                   "the launcher requires before it installs an update. The login page (every link\n"
                   "of type 4 with a web address) must answer.\n"
                   "A fetch that fails names its cause: the server's status, no connection (with\n"
                   "curl's reason), a certificate that is not trusted, or the time limit (--timeout).\n"
                   "exit codes: 0 no problems, 1 problems found, 2 usage error");
    command.add_option("PACKAGED", options->path, "the packaged launcher")->required();
    command.add_flag("--json", options->json, "print the report as one JSON object");
    CLI::Option* online =
        command.add_flag("--online", options->online, "check the deployment on the servers");
    command.add_option("--start", options->start, "the start address when the package has none")
        ->type_name("URL")
        ->needs(online);
    command.add_option("--resources", options->resources, "dictionary entries to fetch and check")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber)
        ->needs(online);
    command.add_option("--timeout", options->timeoutSeconds, "time limit of each request (default 30)")
        ->type_name("SECONDS")
        ->check(CLI::PositiveNumber)
        ->needs(online);
    return [options] { return RunInspect(*options); };
}

} // namespace

LAUNCHER_TOOL_COMMAND(inspect, "inspect", "check a packaged launcher before shipping it", DefineInspect);

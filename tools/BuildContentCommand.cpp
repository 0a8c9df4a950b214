// launcher-tool build-content: a content tree for the content server.
#include "ContentBuilder.h"
#include "ToolCommand.h"
#include "package/LauncherConfig.h"

#include <cstdio>

namespace tool {
namespace {

const char kUsage[] =
    "usage: launcher-tool build-content --resources DIR --loader FILE --out DIR\n"
    "                                   [--suffix LIST] [--package PACKAGED]\n"
    "\n"
    "Copies the game resources of DIR under their relative paths into the output folder and\n"
    "adds the resource dictionary (hashdicttxt), the dictionary archive (hashdictzip), the game\n"
    "loader (swf) and the check file (hashkey). The names and the suffix list follow the\n"
    "settings of PACKAGED when given, else the defaults; --suffix overrides the list.\n";

int Run(const std::vector<std::string>& args) {
    std::string resources, loader, out, suffix, packaged;
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "build-content: %s needs a value\n%s", args[i].c_str(), kUsage);
            return kExitUsage;
        }
        const std::string& value = args[i + 1];
        if (args[i] == "--resources")
            resources = value;
        else if (args[i] == "--loader")
            loader = value;
        else if (args[i] == "--out")
            out = value;
        else if (args[i] == "--suffix")
            suffix = value;
        else if (args[i] == "--package")
            packaged = value;
        else {
            std::fprintf(stderr, "build-content: unexpected argument \"%s\"\n%s", args[i].c_str(), kUsage);
            return kExitUsage;
        }
    }
    if (resources.empty() || loader.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    ContentNames names;
    if (!packaged.empty()) {
        package::LauncherConfig config;
        if (!config.OpenPackage(packaged) || !config.LoadIni("config/cg.txt") || !config.LoadSettings({})) {
            std::fprintf(stderr, "build-content: cannot read the settings of %s\n", packaged.c_str());
            return kExitFailed;
        }
        const auto& settings = config.Settings();
        names = ContentNames{settings.hashkey, settings.hashdicttxt, settings.hashdictzip, settings.swf,
                             settings.suffix};
    }
    if (!suffix.empty())
        names.suffix = suffix;
    ContentSummary summary;
    std::string error;
    if (!BuildContent(resources, loader, out, names, summary, error)) {
        std::fprintf(stderr, "build-content: %s\n", error.c_str());
        return kExitFailed;
    }
    std::printf("%d resources, %llu bytes\n%s %u\n%s %u\n", summary.resources, summary.bytes,
                names.swf.c_str(), summary.loaderValue, names.hashdicttxt.c_str(), summary.dictionaryValue);
    return kExitOk;
}

} // namespace

LAUNCHER_TOOL_COMMAND(buildContent, "build-content", "build a content tree with dictionary and check file",
                      kUsage, Run);

} // namespace tool

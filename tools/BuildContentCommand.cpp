// launcher-tool build-content: a content tree for the content server.
#include "ContentBuilder.h"
#include "ToolCommand.h"
#include "package/LauncherConfig.h"

#include <cstdio>

namespace tool {
namespace {

struct Options {
    std::string resources, loader, out, suffix, packaged, prefetchList;
};

int Run(const Options& options) {
    const std::string& packaged = options.packaged;
    package::LauncherSettings names;
    if (!packaged.empty()) {
        package::LauncherConfig config;
        if (!config.OpenPackage(packaged) || !config.LoadIni("config/cg.txt") || !config.LoadSettings({})) {
            std::fprintf(stderr, "build-content: cannot read the settings of %s\n", packaged.c_str());
            return kExitFailed;
        }
        names = config.Settings();
    }
    if (!options.suffix.empty())
        names.suffix = options.suffix;
    ContentSummary summary;
    std::string error;
    if (!BuildContent(options.resources, options.loader, options.prefetchList, options.out, names, summary,
                      error)) {
        std::fprintf(stderr, "build-content: %s\n", error.c_str());
        return kExitFailed;
    }
    std::printf("%d resources, %llu bytes\n%s %u\n%s %u\n", summary.resources, summary.bytes,
                names.swf.c_str(), summary.loaderValue, names.hashdicttxt.c_str(), summary.dictionaryValue);
    if (!summary.prefetchName.empty())
        std::printf("prefetchList=%s (%zu names)\n", summary.prefetchName.c_str(), summary.prefetchNames);
    for (const std::string& skip : summary.prefetchSkips)
        std::fprintf(stderr, "build-content: the launcher skips the prefetch list's %s\n", skip.c_str());
    return kExitOk;
}

std::function<int()> Define(CLI::App& command) {
    auto options = std::make_shared<Options>();
    command.footer("Copies the game resources of DIR under their relative paths into the output folder and\n"
                   "adds the resource dictionary (hashdicttxt), the dictionary archive (hashdictzip), the\n"
                   "game loader (swf) and the check file (hashkey). The names and the suffix list follow\n"
                   "the settings of PACKAGED when given, else the defaults; --suffix overrides the list.\n"
                   "--prefetch LIST copies a list recorded with serve-resources --record (resource names,\n"
                   "one a line, in the order the game's opening asks for them) into the tree under the\n"
                   "package's prefetchList name, or its own file name; the line \"prefetchList=NAME\" in\n"
                   "cg.txt makes the launcher fetch the listed resources while the loading window runs.\n"
                   "Names the launcher will skip (not in the dictionary, or refused) are listed on stderr.");
    command.add_option("--resources", options->resources, "folder of the game resources")
        ->required()
        ->type_name("DIR");
    command.add_option("--loader", options->loader, "the encrypted game loader")
        ->required()
        ->type_name("FILE");
    command.add_option("--out", options->out, "the content tree to write")->required()->type_name("DIR");
    command.add_option("--suffix", options->suffix, "file types checked by CRC-32")->type_name("LIST");
    command.add_option("--prefetch", options->prefetchList, "recorded prefetch list to copy into the tree")
        ->type_name("LIST");
    command.add_option("--package", options->packaged, "packaged launcher whose settings name the files")
        ->type_name("PACKAGED");
    return [options] { return Run(*options); };
}

} // namespace

LAUNCHER_TOOL_COMMAND(buildContent, "build-content", "build a content tree with dictionary and check file",
                      Define);

} // namespace tool

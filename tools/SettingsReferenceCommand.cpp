// launcher-tool settings-reference: every key of config/cg.txt, from the launcher's own tables.
#include "ToolCommand.h"
#include "package/SettingsReference.h"

#include <cstdio>

namespace tool {
namespace {

std::function<int()> Define(CLI::App& command) {
    command.footer("Prints the reference of config/cg.txt as Markdown tables: every key with its type,\n"
                   "default, limits and effect, taken from the tables the launcher reads the settings with.\n"
                   "docs/publishers.md carries the same text.");
    return [] {
        std::fputs(package::SettingsReference().c_str(), stdout);
        return kExitOk;
    };
}

} // namespace

LAUNCHER_TOOL_COMMAND(settingsReference, "settings-reference", "print the reference of every cg.txt key",
                      Define);

} // namespace tool

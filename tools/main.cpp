// launcher-tool: the publisher's command-line tools around the launcher.
#include "ToolCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tool {

static std::vector<ToolCommand>& Registry() {
    static std::vector<ToolCommand> commands;
    return commands;
}

bool RegisterToolCommand(const ToolCommand& command) {
    Registry().push_back(command);
    return true;
}

const std::vector<ToolCommand>& ToolCommands() {
    auto& commands = Registry();
    std::sort(commands.begin(), commands.end(),
              [](const ToolCommand& a, const ToolCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    return commands;
}

} // namespace tool

static void PrintOverview(FILE* out) {
    std::fprintf(out, "usage: launcher-tool COMMAND [OPTIONS]\n\ncommands:\n");
    for (const auto& command : tool::ToolCommands())
        std::fprintf(out, "  %-16s %s\n", command.name, command.summary);
    std::fprintf(out, "\n\"launcher-tool COMMAND --help\" shows a command's options.\n"
                      "exit codes: 0 success, 1 failure or problems found, 2 usage error\n");
}

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintOverview(stderr);
        return tool::kExitUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintOverview(stdout);
        return tool::kExitOk;
    }
    for (const auto& command : tool::ToolCommands()) {
        if (name != command.name)
            continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        if (std::find(args.begin(), args.end(), "--help") != args.end()) {
            std::fputs(command.usage, stdout);
            return tool::kExitOk;
        }
        return command.run(args);
    }
    std::fprintf(stderr, "launcher-tool: unknown command \"%s\"\n\n", name.c_str());
    PrintOverview(stderr);
    return tool::kExitUsage;
}

// launcher-tool: the publisher's command-line tools around the launcher.
#include "ToolCommand.h"
#include "platform/MessageBox.h"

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

// Message boxes of the launcher's code become lines on standard error.
class StderrMessageBox : public platform::IMessageBox {
public:
    platform::MessageResult Show(const platform::MessageRequest& request) override {
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return platform::MessageResult::Ok;
    }
};

static void PrintOverview(FILE* out) {
    std::fprintf(out, "usage: launcher-tool COMMAND [OPTIONS]\n\ncommands:\n");
    for (const auto& command : tool::ToolCommands())
        std::fprintf(out, "  %-16s %s\n", command.name, command.summary);
    std::fprintf(out, "\n\"launcher-tool COMMAND --help\" shows a command's options.\n"
                      "exit codes: 0 success, 1 failure or problems found, 2 usage error\n");
}

int main(int argc, char** argv) {
    StderrMessageBox messages;
    platform::SetMessageBox(&messages);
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

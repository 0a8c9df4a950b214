// launcher-tool: the publisher's command-line tools around the launcher.
#include "ToolCommand.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace tool {

// A function-local static is constructed on first use, so commands registering from other files'
// static initializers find it ready, whatever order those files initialize in.
static std::vector<ToolCommand>& Registry() {
    static std::vector<ToolCommand> commands;
    return commands;
}

// Returns true only so the registration macro can store the call in a static bool, which makes the
// call run at program start.
bool RegisterToolCommand(const ToolCommand& command) {
    Registry().push_back(command);
    return true;
}

// Sorting by name on each call keeps the overview's order independent of the order in which files
// registered.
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
    // Gives Ok for every request, since nobody can answer on standard error.
    platform::MessageResult Show(const platform::MessageRequest& request) override {
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return platform::MessageResult::Ok;
    }
};

int main(int argc, char** argv) {
    StderrMessageBox messages;
    platform::SetMessageBox(&messages);

    CLI::App app("The publisher's tools around the launcher.", "launcher-tool");
    app.footer("\"launcher-tool COMMAND --help\" shows a command's options.\n"
               "exit codes: 0 success, 1 failure or problems found, 2 usage error");
    app.require_subcommand(1);
    // Makes --help show each option's default value.
    app.option_defaults()->always_capture_default();
    std::vector<std::pair<CLI::App*, std::function<int()>>> commands;
    for (const auto& command : tool::ToolCommands()) {
        CLI::App* sub = app.add_subcommand(command.name, command.summary);
        commands.emplace_back(sub, command.define(*sub));
    }

    // CLI11 would only say that a command is required.
    auto named = [&](const auto& command) { return command.first->get_name() == argv[1]; };
    // The argc check comes first, so argv[1] is read only when it exists; a first argument
    // starting with '-' is left to CLI11.
    if (argc >= 2 && argv[1][0] != '-' && std::none_of(commands.begin(), commands.end(), named)) {
        std::cerr << "launcher-tool: unknown command \"" << argv[1] << "\"\n";
        std::cerr << "Run with --help for more information.\n";
        return tool::kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The help of the command given, or the overview.
        std::cout << app.help();
        return tool::kExitOk;
    } catch (const CLI::ParseError& error) {
        std::cerr << "launcher-tool: " << error.what() << "\n";
        std::cerr << "Run with --help for more information.\n";
        return tool::kExitUsage;
    }
    // With require_subcommand(1), a successful parse leaves one sub-command parsed, and its
    // runner's result becomes the exit code.
    for (const auto& [sub, run] : commands)
        if (sub->parsed())
            return run();
    // Reached only if no registered sub-command reports being parsed.
    return tool::kExitUsage;
}

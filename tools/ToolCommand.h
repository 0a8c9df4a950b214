#pragma once
// Sub-commands of launcher-tool. Each command lives in a file of its own and registers itself
// with LAUNCHER_TOOL_COMMAND, so adding one never touches the others. A command declares its
// options on its CLI11 sub-command; parsing, typing, usage errors and --help are CLI11's.

#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

namespace tool {

// Exit codes shared by every command.
enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct ToolCommand {
    const char* name;
    const char* summary; // one line for the overview
    // Declares the options on the sub-command and returns what runs the command once the
    // command line has been parsed into them.
    std::function<int()> (*define)(CLI::App& command);
};

bool RegisterToolCommand(const ToolCommand& command);
const std::vector<ToolCommand>& ToolCommands();

// The port of a server: 1 to 65535, or also 0 (any free port) where allowed.
inline CLI::Range PortRange(bool allowAny) {
    return CLI::Range(allowAny ? 0 : 1, 65535);
}

} // namespace tool

#define LAUNCHER_TOOL_COMMAND(ident, ...)                                                                    \
    static const bool ident##_registered = ::tool::RegisterToolCommand(::tool::ToolCommand{__VA_ARGS__})

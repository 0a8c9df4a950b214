#pragma once
// Sub-commands of launcher-tool. Each command lives in a file of its own and registers
// itself with LAUNCHER_TOOL_COMMAND, so adding one never touches the others.

#include <string>
#include <vector>

namespace tool {

// Exit codes shared by every command.
enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct ToolCommand {
    const char* name;
    const char* summary; // one line for the overview
    const char* usage;   // full usage text for "launcher-tool NAME --help"
    int (*run)(const std::vector<std::string>& args);
};

bool RegisterToolCommand(const ToolCommand& command);
const std::vector<ToolCommand>& ToolCommands();

} // namespace tool

#define LAUNCHER_TOOL_COMMAND(ident, ...)                                                            \
    static const bool ident##_registered = ::tool::RegisterToolCommand(::tool::ToolCommand{__VA_ARGS__})

#pragma once
// launcher-tool (or another program) run to its end with its standard error kept apart from its
// standard output, for tests of what a program says when it fails.

#include "support/LauncherTool.h"
#include "support/TempDir.h"
#include "support/TextFile.h"

#include <string>
#include <vector>

namespace testing_support {

struct ToolResult {
    int exitCode = -1; // -1 when it did not end within its limit or died of a signal
    std::string out;
    std::string err;
};

inline ToolResult RunWithErrors(const std::vector<std::string>& argv, int limitMs = 60000) {
    TempDir scratch;
    const std::string errFile = (scratch / "stderr").string();
    std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$ERR_FILE\""};
    command.insert(command.end(), argv.begin(), argv.end());
    ProgramResult run = RunProgram(command, limitMs, {"ERR_FILE=" + errFile});
    return ToolResult{run.exitCode, run.output, ReadText(errFile)};
}

inline ToolResult RunTool(const std::vector<std::string>& arguments, int limitMs = 60000) {
    return RunWithErrors(LauncherToolCommand(arguments), limitMs);
}

} // namespace testing_support

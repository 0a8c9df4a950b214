#pragma once
// What a process that stopped answering is doing: its state and the stacks of all its threads,
// read by gdb, for a test's failure message. Never needed by a passing test.

#include "support/LauncherTool.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>

namespace testing_support {

inline std::string ThreadStacks(pid_t pid) {
    if (pid <= 0)
        return "(no process)";
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string state;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("State:", 0) == 0)
            state = line;
    if (state.empty() || state.find("zombie") != std::string::npos)
        return "process " + std::to_string(pid) + " has ended (" + (state.empty() ? "gone" : state) + ")";
    if (!std::filesystem::exists("/usr/bin/gdb"))
        return "process " + std::to_string(pid) + " " + state + "; no gdb to read its stacks with";
    const ProgramResult run = RunProgram(
        {"/usr/bin/gdb", "-batch", "-nx", "-p", std::to_string(pid), "-ex", "thread apply all bt 30"}, 120000);
    return "process " + std::to_string(pid) + " " + state + ", thread stacks:\n" + run.output;
}

} // namespace testing_support

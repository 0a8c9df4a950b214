#pragma once
// The one way tests run programs of their own, launcher-tool above all: to its end with a limit
// (RunProgram, RunLauncherTool), or as a server beside the test (StartLauncherTool).

#include "support/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
    int exitCode = -1;  // -1 when the program did not end within its limit or died of a signal
    std::string output; // standard output
};

// Runs the program to its end, at most `limitMs`; a program still running then is stopped.
inline ProgramResult RunProgram(const std::vector<std::string>& argv, int limitMs = 60000,
                                const std::vector<std::string>& environment = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    ChildProcess process(argv, environment);
    ProgramResult result;
    result.output = process.ReadAll(limitMs);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    result.exitCode = process.Wait(int(std::max<long long>(left.count(), 0)));
    return result;
}

inline std::vector<std::string> LauncherToolCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{BuiltProgram("launcher-tool")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

inline ProgramResult RunLauncherTool(const std::vector<std::string>& arguments, int limitMs = 60000) {
    return RunProgram(LauncherToolCommand(arguments), limitMs);
}

// A sub-command that keeps running (serve-demo, serve-resources); stopped when released.
inline std::unique_ptr<ChildProcess> StartLauncherTool(const std::vector<std::string>& arguments) {
    return std::make_unique<ChildProcess>(LauncherToolCommand(arguments));
}

} // namespace testing_support

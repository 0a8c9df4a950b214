/*
 * Preview starts launcher-preview with the given arguments and any extra environment entries,
 * sends its standard output and error to files in a temporary folder, waits up to kRunMs, and
 * returns the status, both texts and the elapsed seconds. The tests split those texts with Lines
 * and compare them line by line.
 */
#pragma once
// Runs launcher-preview as a publisher would, to its end, and keeps what it printed.

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace preview_test {

using Clock = std::chrono::steady_clock;
constexpr int kRunMs = 240000; // player start under the sanitizers, on a loaded machine

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// getline drops each newline, and a last line without one still counts; empty text gives no lines,
// and "a\n\nb" gives three with an empty middle one.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

struct PreviewRun {
    int status = -1;
    std::string out;
    std::string err;
    double seconds = 0;
};

inline PreviewRun Preview(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {}) {
    testing_support::TempDir dir;
    std::vector<std::string> argv{testing_support::BuiltProgram("launcher-preview")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto start = Clock::now();
    PreviewRun run;
    {
        testing_support::ChildProcess child(argv, environment, (dir / "out").string(),
                                            (dir / "err").string());
        run.status = child.Wait(kRunMs);
        // The time runs from before the child starts, so it includes the player's start-up; the
        // seconds test relies on it being at least the limit given.
        run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    run.out = ReadText(dir / "out");
    run.err = ReadText(dir / "err");
    return run;
}

} // namespace preview_test

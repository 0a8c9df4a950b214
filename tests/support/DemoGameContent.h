#pragma once
// The demo game's content tree as the end-to-end tests serve it: generated resources and the demo
// game movie encrypted with the demo package's key, built by launcher-tool into <folder>/content.

#include "support/ChildProcess.h"
#include "support/TextFile.h"

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace testing_support {

// Empty on success, else the step that failed.
inline std::string BuildDemoGameContent(const std::filesystem::path& folder, const std::string& demoGameSwf) {
    const std::filesystem::path source = std::getenv("LAUNCHER_SOURCE_DIR");
    const std::string tool = BuiltProgram("launcher-tool");
    const std::string settings = ReadText(source / "demo/package/config/cg.txt");
    std::smatch key;
    if (!std::regex_search(settings, key, std::regex("\naesKey=([^\r\n]+)")))
        return "no aesKey in the demo settings";
    const std::vector<std::vector<std::string>> steps = {
        {"/usr/bin/python3", (source / "demo/tools/make_content.py").string(),
         (folder / "resources").string()},
        {tool, "encrypt-frame", "--key", key[1].str(), "--in", demoGameSwf, "--out",
         (folder / "GameLoader.dat").string()},
        {tool, "build-content", "--resources", (folder / "resources").string(), "--loader",
         (folder / "GameLoader.dat").string(), "--out", (folder / "content").string()},
    };
    for (const auto& step : steps) {
        ChildProcess process(step);
        if (process.Wait(60000) != 0)
            return step[1];
    }
    return std::string();
}

} // namespace testing_support

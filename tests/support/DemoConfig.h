#pragma once
// The demo package's config/ folder as tests use it: copied from the source tree, with the
// backend's port filled in for @DEMO_PORT@, chosen [global] keys replaced (or added), and the login
// page optionally in its unattended mode (it logs in by itself).

#include "support/TextFile.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace testing_support {

struct DemoConfig {
    int port = 0;                              // the backend (launcher-tool serve-demo)
    std::map<std::string, std::string> global; // [global] keys to set
    bool autoLogin = false;                    // index.html?auto=1
};

inline std::filesystem::path SourceTree() {
    const char* source = std::getenv("LAUNCHER_SOURCE_DIR");
    return source ? source : ".";
}

// The demo settings text with the changes applied.
inline std::string DemoSettings(const DemoConfig& demo) {
    std::string text = ReadText(SourceTree() / "demo/package/config/cg.txt");
    text = std::regex_replace(text, std::regex("@DEMO_PORT@"), std::to_string(demo.port));
    if (demo.autoLogin)
        text = std::regex_replace(text, std::regex("/login/index\\.html"), "/login/index.html?auto=1");
    std::istringstream in(text);
    std::string line, out, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[')
            section = line.substr(0, line.find(']') + 1);
        const size_t eq = line.find('=');
        const std::string key =
            eq == std::string::npos ? "" : line.substr(0, line.find_last_not_of(" \t", eq - 1) + 1);
        if (section != "[global]" || !demo.global.count(key))
            out += line + "\n";
        if (line == "[global]")
            for (const auto& [name, value] : demo.global)
                out += name + "=" + value + "\n";
    }
    return out;
}

// Copies the demo config/ folder to `folder` with the changed settings.
inline void WriteDemoConfig(const std::filesystem::path& folder, const DemoConfig& demo) {
    std::filesystem::copy(SourceTree() / "demo/package/config", folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    WriteText(folder / "cg.txt", DemoSettings(demo));
}

} // namespace testing_support

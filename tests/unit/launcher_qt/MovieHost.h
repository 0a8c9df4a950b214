#pragma once
// A launcher host whose package holds nothing but the Flash launcher movie (or nothing at all),
// and the demo launcher movie of the build (path in DEMO_LAUNCHER_SWF).

#include "e2e/flash/FlashTestEnvironment.h"
#include "launcher/ILauncherHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace launcher_test {

class MovieHost : public launcher::ILauncherHost {
public:
    const package::LauncherSettings& Settings() const override { return settings; }
    bool LoadPackageBytes(const std::string& name, std::vector<uint8_t>& bytes) const override {
        return ReadPackageItem(name, bytes);
    }
    bool ReadPackageItem(const std::string& name, std::vector<uint8_t>& bytes) const override {
        if (name != "config/launcher.swf" || movie.empty())
            return false;
        bytes = movie;
        return true;
    }
    std::string ProgramPath() const override { return "/opt/demo/launcher"; }
    void SetStartAddress(const std::string&) override {}
    int RunGameFlow() override { return 0; }
    int ShowLauncherWindow() override { return 0; }
    bool IsAutorun() const override { return false; }
    void SetAutorun(bool) override {}

    package::LauncherSettings settings;
    std::vector<uint8_t> movie;
};

inline std::vector<uint8_t> DemoLauncherMovie() {
    return flash_test::MovieFile(qEnvironmentVariable("DEMO_LAUNCHER_SWF"));
}

} // namespace launcher_test

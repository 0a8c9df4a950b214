#pragma once
// The application as the launcher windows see it.

#include "launcher/ILauncherHost.h"

namespace app {

class LauncherApp;

class LauncherWindowHost : public launcher::ILauncherHost {
public:
    explicit LauncherWindowHost(LauncherApp& app) : app_(app) {}

    const package::LauncherSettings& Settings() const override;
    bool LoadPackageBytes(const std::string& itemName, std::vector<uint8_t>& bytes) const override;
    bool ReadPackageItem(const std::string& itemName, std::vector<uint8_t>& bytes) const override;
    std::string ProgramPath() const override;
    void SetStartAddress(const std::string& address) override;
    int RunGameFlow() override;
    int ShowLauncherWindow() override;
    bool IsAutorun() const override;
    void SetAutorun(bool autorun) override;

private:
    LauncherApp& app_;
};

} // namespace app

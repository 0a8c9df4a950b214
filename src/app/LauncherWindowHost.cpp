#include "app/LauncherWindowHost.h"

#include "app/LauncherApp.h"

namespace app {

const package::LauncherSettings& LauncherWindowHost::Settings() const {
    return app_.Settings();
}

bool LauncherWindowHost::LoadPackageBytes(const std::string& itemName, std::vector<uint8_t>& bytes) const {
    return app_.Config().LoadPackageBytes(itemName, bytes);
}

bool LauncherWindowHost::ReadPackageItem(const std::string& itemName, std::vector<uint8_t>& bytes) const {
    return app_.Config().ReadItem(itemName, bytes);
}

std::string LauncherWindowHost::ProgramPath() const {
    return app_.GetExecutablePath();
}

void LauncherWindowHost::SetStartAddress(const std::string& address) {
    app_.SetStartAddress(address);
}

int LauncherWindowHost::RunGameFlow() {
    return app_.RunGameFlow();
}

int LauncherWindowHost::ShowLauncherWindow() {
    return app_.ShowLauncherWindow();
}

bool LauncherWindowHost::IsAutorun() const {
    return app_.IsAutorun();
}

void LauncherWindowHost::SetAutorun(bool autorun) {
    app_.SetAutorun(autorun);
}

} // namespace app

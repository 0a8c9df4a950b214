#pragma once
// What the launcher windows need from the application: the settings, the package's pictures and
// movies, and the run state and flows of a game start.

#include "package/LauncherSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

class ILauncherHost {
public:
    virtual ~ILauncherHost() = default;

    virtual const package::LauncherSettings& Settings() const = 0;
    // Reads a package item; a missing one shows the package reader's own message box.
    virtual bool LoadPackageBytes(const std::string& itemName, std::vector<uint8_t>& bytes) const = 0;
    // The same without a message: false when the package has no such item.
    virtual bool ReadPackageItem(const std::string& itemName, std::vector<uint8_t>& bytes) const = 0;
    // The running program's file (the close question's caption falls back to its name).
    virtual std::string ProgramPath() const = 0;

    virtual void SetStartAddress(const std::string& address) = 0;
    virtual int RunGameFlow() = 0;
    virtual int ShowLauncherWindow() = 0;
    virtual bool IsAutorun() const = 0;
    virtual void SetAutorun(bool autorun) = 0;
};

} // namespace launcher

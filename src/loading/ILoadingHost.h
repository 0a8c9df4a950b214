#pragma once
// What the loading window needs of the application.

#include "package/LauncherSettings.h"

#include <string>

namespace loading {

class ILoadingHost {
public:
    virtual ~ILoadingHost() = default;
    virtual void RequestDownload(int kind, const std::string& address) = 0;
    virtual void SetCdnAddress(const std::string& address) = 0;
    virtual void SetGameParameters(const std::string& parameters) = 0;
    virtual void SetBoundPort(int port) = 0;
    virtual void MarkOpenGameAfterLoading() = 0;
    virtual const std::string& GetLocalResourceDirectory() const = 0;
    virtual const std::string& GetCdnAddress() const = 0;
    virtual const package::LauncherSettings& Settings() const = 0;
    // Starts a fresh process of the launcher's own executable, without arguments.
    virtual void StartNewLauncher() = 0;
};

} // namespace loading

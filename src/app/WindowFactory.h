#pragma once
// The top-level windows of the launcher as the application sees them: each runs modally and
// returns its result. The GUI supplies the real windows; tests supply recording stand-ins.

#include "loading/FailureCause.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app {

class LauncherApp;

class IModalWindow {
public:
    virtual ~IModalWindow() = default;
    virtual int RunModal() = 0;
};

// The loading window also takes the start address and the completions of its downloads.
class ILoadingWindow : public IModalWindow {
public:
    virtual void SetGameAddress(const std::string& address) = 0;
    virtual void OnDownload(int kind, bool success, const uint8_t* body, size_t length,
                            const std::string& address, const loading::FailureCause& cause) = 0;
};

class IWindowFactory {
public:
    virtual ~IWindowFactory() = default;
    virtual std::unique_ptr<ILoadingWindow> CreateLoadingWindow(LauncherApp& app) = 0;
    virtual std::unique_ptr<IModalWindow> CreateGameWindow(LauncherApp& app) = 0;
    // `picture`: the bytes of "config/main1.png", the face of the window.
    virtual std::unique_ptr<IModalWindow> CreateLauncherWindow(LauncherApp& app,
                                                               const std::vector<uint8_t>& picture) = 0;
    virtual std::unique_ptr<IModalWindow> CreateFlashLauncherWindow(LauncherApp& app) = 0;
};

} // namespace app

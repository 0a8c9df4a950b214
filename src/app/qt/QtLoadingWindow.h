#pragma once
// The loading window as the application runs it: the Qt view with its logic, taking the start
// address and the completions of its downloads.

#include "app/WindowFactory.h"

#include <functional>
#include <memory>

namespace loading {
class UpdateDlgView;
}

namespace app {

class QtLoadingWindow : public ILoadingWindow {
public:
    explicit QtLoadingWindow(LauncherApp& app);
    ~QtLoadingWindow() override;

    int RunModal() override;
    // Runs `action` once the window has been painted for the first time.
    void WhenFirstPainted(std::function<void()> action);
    void SetGameAddress(const std::string& address) override;
    void OnDownload(int kind, bool success, const uint8_t* body, size_t length, const std::string& address,
                    const loading::FailureCause& cause) override;

private:
    std::unique_ptr<loading::UpdateDlgView> m_view;
};

} // namespace app

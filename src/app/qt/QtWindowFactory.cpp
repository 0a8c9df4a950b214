#include "app/qt/QtWindowFactory.h"

#include "app/LauncherApp.h"
#include "app/qt/PlaceholderWindow.h"
#include "app/qt/QtLoadingWindow.h"
#include "service/support/Log.h"

namespace app {

namespace {

std::unique_ptr<IModalWindow> CreateGameDialog(LauncherApp&) {
    return std::make_unique<PlaceholderWindow>("Game window",
                                               "The game window is not part of this build yet.", "game");
}

std::unique_ptr<IModalWindow> CreateLauncherDialog(LauncherApp&, const std::vector<uint8_t>&) {
    return std::make_unique<PlaceholderWindow>(
        "Launcher window", "The launcher window is not part of this build yet.", "launcher");
}

std::unique_ptr<IModalWindow> CreateFlashDialog(LauncherApp&) {
    return std::make_unique<PlaceholderWindow>("Flash launcher window",
                                               "The Flash launcher window is not part of this build yet.",
                                               "flash launcher");
}

} // namespace

std::unique_ptr<ILoadingWindow> QtWindowFactory::CreateLoadingWindow(LauncherApp& app) {
    return std::make_unique<QtLoadingWindow>(app);
}

std::unique_ptr<IModalWindow> QtWindowFactory::CreateGameWindow(LauncherApp& app) {
    norlib::Log(norlib::LogLevelInfo, "game window requested");
    return CreateGameDialog(app);
}

std::unique_ptr<IModalWindow> QtWindowFactory::CreateLauncherWindow(LauncherApp& app,
                                                                    const std::vector<uint8_t>& picture) {
    return CreateLauncherDialog(app, picture);
}

std::unique_ptr<IModalWindow> QtWindowFactory::CreateFlashLauncherWindow(LauncherApp& app) {
    return CreateFlashDialog(app);
}

} // namespace app

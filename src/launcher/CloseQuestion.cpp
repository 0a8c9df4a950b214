#include "launcher/CloseQuestion.h"

#include "platform/MessageBox.h"

#include <filesystem>

namespace launcher {

std::string CloseCaption(const package::LauncherSettings& settings, const std::string& programPath) {
    if (!settings.initname.empty())
        return settings.initname;
    return std::filesystem::path(programPath).stem().string();
}

bool PlayerConfirmsClose(const package::LauncherSettings& settings, const std::string& programPath) {
    return platform::ShowMessage(settings.closeMsg, CloseCaption(settings, programPath),
                                 platform::MessageButtons::OkCancel, true) == platform::MessageResult::Ok;
}

} // namespace launcher

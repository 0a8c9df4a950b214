#include "platform/DisplayServer.h"

#include <cstdlib>

namespace platform {

std::string ChosenQtPlatform(const tagDisplayEnvironment& environment) {
    if (environment.platformChosen || !environment.waylandDisplay || !environment.x11Display)
        return {};
    return "xcb";
}

void ChooseDisplayServer() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    const std::string platform =
        ChosenQtPlatform({set("QT_QPA_PLATFORM"), set("DISPLAY"), set("WAYLAND_DISPLAY")});
    if (!platform.empty())
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}

} // namespace platform

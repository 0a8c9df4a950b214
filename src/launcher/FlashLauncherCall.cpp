#include "launcher/FlashLauncherCall.h"

#include "package/LeadingInt.h"

#include <algorithm>

namespace launcher {

std::string FlashCallName(const std::string& request) {
    size_t open = request.find('"');
    if (open == std::string::npos)
        return {};
    size_t close = request.find('"', open + 1);
    if (close == std::string::npos)
        return {};
    return request.substr(open + 1, std::min(close - open - 1, kFlashCallNameLimit));
}

tagFlashLauncherCall DecodeFlashLauncherCall(const std::string& request, int linkCount) {
    std::string name = FlashCallName(request);
    tagFlashLauncherCall call;
    if (name.size() > 1 && name[0] == '!') {
        // Read like the C runtime's text-to-integer conversion.
        std::int32_t n = package::ParseLeadingInt(name.c_str() + 1);
        if (n >= 1 && n <= linkCount) {
            call.action = FlashLauncherAction::OpenLink;
            call.link = static_cast<int>(n);
            return call;
        }
    }
    if (name == "quit")
        call.action = FlashLauncherAction::Quit;
    else if (name == "minimal")
        call.action = FlashLauncherAction::Minimise;
    else if (name == "end")
        call.action = FlashLauncherAction::End;
    return call;
}

bool IsFlashQuitCommand(const std::string& command) {
    return command == "quit";
}

} // namespace launcher

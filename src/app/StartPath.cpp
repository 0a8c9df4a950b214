#include "app/StartPath.h"

namespace app {

StartPath ChooseStartPath(const std::string& firstUrl, const std::vector<std::string>& arguments) {
    StartPath path;
    if (firstUrl.size() >= 2) {
        path.kind = StartPath::GameFlow;
        path.startAddress = firstUrl;
    } else if (firstUrl.size() == 1) {
        for (const auto& argument : arguments) {
            if (!argument.empty() && argument[0] != '/' && argument[0] != '-') {
                path.kind = StartPath::GameFlow;
                path.startAddress = argument;
                break;
            }
        }
    } else {
        path.autorun = !arguments.empty() && arguments[0] == "/autorun";
    }
    return path;
}

} // namespace app

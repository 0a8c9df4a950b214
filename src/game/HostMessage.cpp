#include "game/HostMessage.h"

#include <string_view>

namespace game {

constexpr int kMaxItems = 8;

static void AppendArgument(std::string& message, std::string_view text) {
    message += "<string>";
    message += text;
    message += "</string>";
}

std::string BuildHostMessage(int code, const char* text) {
    std::string message = code == 0 ? "<invoke name=\"_InitGameParams\"><arguments>"
                                    : "<invoke name=\"ClientCallJs\"><arguments>";
    if (code == 0) {
        AppendArgument(message, text ? text : "");
    } else {
        AppendArgument(message, std::to_string(code));
        std::string_view rest = text ? text : "";
        for (int items = 0; !rest.empty() && items < kMaxItems;) {
            const size_t comma = rest.find(',');
            const std::string_view piece = rest.substr(0, comma);
            if (!piece.empty()) {
                AppendArgument(message, piece);
                ++items;
            }
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    message += "</arguments></invoke>";
    return message;
}

} // namespace game

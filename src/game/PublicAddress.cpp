#include "game/PublicAddress.h"

#include "platform/HttpGetText.h"

namespace game {

// The window processes no messages while the page loads, so the wait stays short.
constexpr long kLookUpTimeoutMs = 3000;
// An echo page is a line or two; more is not worth reading.
constexpr size_t kMaxPageBytes = 64 * 1024;

int FindBracketedAddress(std::string_view page, std::string& address) {
    while (!page.empty()) {
        const size_t end = page.find('\n');
        const std::string_view line = page.substr(0, end);
        const size_t open = line.find('['), close = line.find(']');
        if (open != std::string_view::npos && close != std::string_view::npos) {
            address = close > open ? std::string(line.substr(open + 1, close - open - 1)) : std::string();
            return 0;
        }
        if (end == std::string_view::npos)
            break;
        page.remove_prefix(end + 1);
    }
    return -2;
}

int LookUpPublicAddress(const std::string& url, std::string& address) {
    std::string page;
    if (url.empty() || !platform::HttpGetText(url, kLookUpTimeoutMs, kMaxPageBytes, page))
        return -1;
    return FindBracketedAddress(page, address);
}

} // namespace game

#include "launcher/GameStartAddress.h"

namespace launcher {

std::optional<std::string> GameStartAddress(const std::string& address, const std::string& prefix) {
    size_t at = address.find(prefix);
    if (at == std::string::npos)
        return std::nullopt;
    if (at == 0)
        return address.substr(prefix.size());
    return address;
}

} // namespace launcher

#include "game/GameHostSystem.h"

#include "game/PublicAddress.h"
#include "platform/HardwareAddress.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"

#include <array>
#include <cstdio>

namespace game {

void CGameHostSystem::RestartLauncher() {
    if (m_restart) {
        m_restart();
        return;
    }
    // The result is of no interest: the window ends either way.
    platform::StartDetachedProcess(platform::ExecutablePath(), {});
}

std::string CGameHostSystem::MacAddress() {
    std::array<uint8_t, 6> address{};
    if (!platform::FirstHardwareAddress(address))
        address.fill(0);
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", address[0], address[1], address[2],
                  address[3], address[4], address[5]);
    return text;
}

int CGameHostSystem::LookUpPublicAddress(std::string& address) {
    return game::LookUpPublicAddress(m_ipEchoUrl, address);
}

} // namespace game

#include "platform/HardwareAddress.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace platform {

bool FirstHardwareAddress(std::array<uint8_t, 6>& address) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* ifa = list; ifa && !found; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_PACKET || (ifa->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
        if (link->sll_halen != 6)
            continue;
        if (std::all_of(link->sll_addr, link->sll_addr + 6, [](unsigned char b) { return b == 0; }))
            continue;
        std::memcpy(address.data(), link->sll_addr, 6);
        found = true;
    }
    freeifaddrs(list);
    return found;
}

} // namespace platform

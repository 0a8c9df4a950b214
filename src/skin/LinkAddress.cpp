#include "skin/LinkAddress.h"

#include <algorithm>

namespace skin {

std::string LinkAddressFromSetting(std::string_view setting) {
    std::string address(setting);
    std::replace(address.begin(), address.end(), ';', '&');
    return address;
}

} // namespace skin

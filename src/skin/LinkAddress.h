#pragma once

#include <string>
#include <string_view>

namespace skin {

// The address a link button opens, from its setting: settings files cannot hold "&" in a value,
// so links write ";" in its place.
std::string LinkAddressFromSetting(std::string_view setting);

} // namespace skin

#pragma once
// The one reader of decimal integers in texts from outside: settings values, the game movie's
// requests, the update server's version. Leading white space (space, tab, line ends, vertical
// tab, form feed), an optional sign, then digits; anything after the digits is ignored and no
// digits give 0. A value beyond the 32-bit range saturates at its end.

#include <cstdint>
#include <string_view>

namespace package {

std::int32_t ParseLeadingInt(std::string_view text);

} // namespace package

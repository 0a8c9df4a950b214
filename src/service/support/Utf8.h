#pragma once
// Measures and cuts UTF-8 texts by the UTF-16 units their wide form needs, so that the limits of
// the original fixed wide-character fields keep their meaning.

#include <cstddef>
#include <string>
#include <string_view>

namespace norlib::string {

// UTF-16 units of the text's wide form; an invalid byte counts as one unit, as its replacement
// character does.
size_t WideLength(std::string_view text);

// The longest prefix whose wide form fits maxUnits units, never cutting a character.
std::string WidePrefix(std::string_view text, size_t maxUnits);

} // namespace norlib::string

#include "service/support/Utf8.h"

namespace norlib::string {
namespace {

// Byte length of the character starting at text[i] and the UTF-16 units it needs.
void NextCharacter(std::string_view text, size_t i, size_t& bytes, size_t& units) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (length == 0 || i + length > text.size()) {
        bytes = units = 1;
        return;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
            bytes = units = 1;
            return;
        }
    }
    bytes = length;
    units = length == 4 ? 2 : 1;
}

} // namespace

size_t WideLength(std::string_view text) {
    size_t total = 0;
    for (size_t i = 0; i < text.size();) {
        size_t bytes = 0, units = 0;
        NextCharacter(text, i, bytes, units);
        i += bytes;
        total += units;
    }
    return total;
}

std::string WidePrefix(std::string_view text, size_t maxUnits) {
    size_t total = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t bytes = 0, units = 0;
        NextCharacter(text, i, bytes, units);
        if (total + units > maxUnits)
            break;
        total += units;
        i += bytes;
    }
    return std::string(text.substr(0, i));
}

} // namespace norlib::string

#pragma once
// Colours as the settings and the windows give them: COLORREF values 0x00BBGGRR.

#include <cstdint>

namespace skin {

using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return ColorRef(r) | ColorRef(g) << 8 | ColorRef(b) << 16;
}

// 0x00RRGGBB, the order of 32-bit image pixels.
constexpr std::uint32_t ColorRefToRgb(ColorRef c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

} // namespace skin

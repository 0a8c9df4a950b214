#pragma once
// The fixed mask laid word by word over the game frame movie before it is encrypted. The
// launcher and launcher-tool encrypt-frame must agree on it: changing it makes every existing
// game frame file unreadable.

#include <array>
#include <cstdint>

namespace game {

inline constexpr std::array<uint32_t, 4> kGameFrameMaskWords = {0x6B2D9F41u, 0xC58E03A7u, 0x1F74B2D9u,
                                                                0x8A3E65C0u};

// The same mask as 16 bytes, each word in little-endian order.
inline constexpr std::array<uint8_t, 16> kGameFrameMaskBytes = [] {
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(kGameFrameMaskWords[i / 4] >> (8 * (i % 4)));
    return bytes;
}();

} // namespace game

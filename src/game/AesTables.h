#pragma once
// AES lookup tables, computed at compile time from the field arithmetic of GF(2^8).
// Words hold one state column with row 0 in the lowest byte.

#include <array>
#include <cstdint>

namespace game::aes {

constexpr uint8_t Xtime(uint8_t x) {
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = Xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr uint32_t Rotl(uint32_t word, int bits) {
    return (word << bits) | (word >> (32 - bits));
}

constexpr uint32_t Column(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3) {
    return uint32_t(r0) | uint32_t(r1) << 8 | uint32_t(r2) << 16 | uint32_t(r3) << 24;
}

struct Tables {
    std::array<uint8_t, 256> sbox{};
    std::array<uint8_t, 256> inverseSbox{};
    std::array<std::array<uint32_t, 256>, 4> encrypt{}; // SubBytes + MixColumns, one per input row
    std::array<std::array<uint32_t, 256>, 4> decrypt{}; // InvSubBytes + InvMixColumns
};

constexpr Tables MakeTables() {
    Tables t;
    // Walk the multiplicative group with generator 3: p runs over 3^i and q over its inverse.
    uint8_t p = 1, q = 1;
    do {
        p = static_cast<uint8_t>(p ^ Xtime(p));
        q = static_cast<uint8_t>(q ^ (q << 1));
        q = static_cast<uint8_t>(q ^ (q << 2));
        q = static_cast<uint8_t>(q ^ (q << 4));
        if (q & 0x80)
            q ^= 0x09;
        auto rot = [](uint8_t v, int s) { return static_cast<uint8_t>((v << s) | (v >> (8 - s))); };
        t.sbox[p] = static_cast<uint8_t>(q ^ rot(q, 1) ^ rot(q, 2) ^ rot(q, 3) ^ rot(q, 4) ^ 0x63);
    } while (p != 1);
    t.sbox[0] = 0x63;
    for (int x = 0; x < 256; ++x)
        t.inverseSbox[t.sbox[x]] = static_cast<uint8_t>(x);
    for (int x = 0; x < 256; ++x) {
        uint8_t s = t.sbox[x];
        uint8_t i = t.inverseSbox[x];
        uint32_t e = Column(Multiply(s, 2), s, s, Multiply(s, 3));
        uint32_t d = Column(Multiply(i, 14), Multiply(i, 9), Multiply(i, 13), Multiply(i, 11));
        for (int row = 0; row < 4; ++row) {
            t.encrypt[row][x] = row ? Rotl(e, 8 * row) : e;
            t.decrypt[row][x] = row ? Rotl(d, 8 * row) : d;
        }
    }
    return t;
}

inline constexpr Tables kTables = MakeTables();

} // namespace game::aes

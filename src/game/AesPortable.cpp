// Table-driven AES: four table look-ups per column and round, no processor extensions.
#include "game/AesEngines.h"
#include "game/AesTables.h"

namespace game::aes {

static uint32_t Load(const uint8_t* p) {
    return Column(p[0], p[1], p[2], p[3]);
}

static void Store(uint8_t* p, uint32_t w) {
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
    p[2] = static_cast<uint8_t>(w >> 16);
    p[3] = static_cast<uint8_t>(w >> 24);
}

static uint8_t Byte(uint32_t w, int row) {
    return static_cast<uint8_t>(w >> (8 * row));
}

void PortableEncrypt(const CAes::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
    const auto& e = kTables.encrypt;
    for (size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
        const uint32_t* rk = s.encrypt;
        uint32_t x[4], y[4];
        for (int c = 0; c < 4; ++c)
            x[c] = Load(in + 4 * c) ^ rk[c];
        for (int round = 1; round < s.rounds; ++round) {
            rk += 4;
            for (int c = 0; c < 4; ++c)
                y[c] = e[0][Byte(x[c], 0)] ^ e[1][Byte(x[(c + 1) & 3], 1)] ^ e[2][Byte(x[(c + 2) & 3], 2)] ^
                       e[3][Byte(x[(c + 3) & 3], 3)] ^ rk[c];
            for (int c = 0; c < 4; ++c)
                x[c] = y[c];
        }
        rk += 4;
        for (int c = 0; c < 4; ++c)
            y[c] = Column(kTables.sbox[Byte(x[c], 0)], kTables.sbox[Byte(x[(c + 1) & 3], 1)],
                          kTables.sbox[Byte(x[(c + 2) & 3], 2)], kTables.sbox[Byte(x[(c + 3) & 3], 3)]) ^
                   rk[c];
        for (int c = 0; c < 4; ++c)
            Store(out + 4 * c, y[c]);
    }
}

void PortableDecrypt(const CAes::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks,
                     const uint8_t* outputXor) {
    const auto& d = kTables.decrypt;
    uint32_t mask[4] = {0, 0, 0, 0};
    if (outputXor)
        for (int c = 0; c < 4; ++c)
            mask[c] = Load(outputXor + 4 * c);
    for (size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
        const uint32_t* rk = s.decrypt;
        uint32_t x[4], y[4];
        for (int c = 0; c < 4; ++c)
            x[c] = Load(in + 4 * c) ^ rk[c];
        for (int round = 1; round < s.rounds; ++round) {
            rk += 4;
            for (int c = 0; c < 4; ++c)
                y[c] = d[0][Byte(x[c], 0)] ^ d[1][Byte(x[(c + 3) & 3], 1)] ^ d[2][Byte(x[(c + 2) & 3], 2)] ^
                       d[3][Byte(x[(c + 1) & 3], 3)] ^ rk[c];
            for (int c = 0; c < 4; ++c)
                x[c] = y[c];
        }
        rk += 4;
        const auto& inv = kTables.inverseSbox;
        for (int c = 0; c < 4; ++c)
            y[c] = Column(inv[Byte(x[c], 0)], inv[Byte(x[(c + 3) & 3], 1)], inv[Byte(x[(c + 2) & 3], 2)],
                          inv[Byte(x[(c + 1) & 3], 3)]) ^
                   rk[c] ^ mask[c];
        for (int c = 0; c < 4; ++c)
            Store(out + 4 * c, y[c]);
    }
}

} // namespace game::aes

#include "game/Aes.h"

#include "game/AesEngines.h"
#include "game/AesTables.h"

namespace game {

using aes::kTables;

static uint32_t SubWord(uint32_t w) {
    return aes::Column(kTables.sbox[w & 0xff], kTables.sbox[(w >> 8) & 0xff], kTables.sbox[(w >> 16) & 0xff],
                       kTables.sbox[w >> 24]);
}

static uint32_t InvMixColumn(uint32_t w) {
    // The decryption tables already hold InvSubBytes, so undo it with the forward S-box first.
    return kTables.decrypt[0][kTables.sbox[w & 0xff]] ^ kTables.decrypt[1][kTables.sbox[(w >> 8) & 0xff]] ^
           kTables.decrypt[2][kTables.sbox[(w >> 16) & 0xff]] ^ kTables.decrypt[3][kTables.sbox[w >> 24]];
}

bool CAes::AesNiSupported() {
    static const bool supported = aes::CpuHasAesNi();
    return supported;
}

CAes::CAes(Engine engine) {
    if (engine == Engine::Portable || !AesNiSupported())
        m_engine = Engine::Portable;
    else
        m_engine = Engine::AesNi;
}

bool CAes::SetKey(const uint8_t* key, size_t length) {
    if (!key || (length != 16 && length != 24 && length != 32))
        return false;
    const int nk = static_cast<int>(length / 4);
    const int rounds = nk + 6;
    const int words = 4 * (rounds + 1);
    Schedule s;
    s.rounds = rounds;
    for (int i = 0; i < nk; ++i)
        s.encrypt[i] = aes::Column(key[4 * i], key[4 * i + 1], key[4 * i + 2], key[4 * i + 3]);
    uint8_t rcon = 1;
    for (int i = nk; i < words; ++i) {
        uint32_t t = s.encrypt[i - 1];
        if (i % nk == 0) {
            t = SubWord((t >> 8) | (t << 24)) ^ rcon;
            rcon = aes::Xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            t = SubWord(t);
        }
        s.encrypt[i] = s.encrypt[i - nk] ^ t;
    }
    for (int round = 0; round <= rounds; ++round) {
        for (int c = 0; c < 4; ++c) {
            uint32_t w = s.encrypt[4 * (rounds - round) + c];
            s.decrypt[4 * round + c] = (round == 0 || round == rounds) ? w : InvMixColumn(w);
        }
    }
    m_schedule = s;
    return true;
}

void CAes::EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const {
    if (m_engine == Engine::AesNi)
        aes::AesNiEncrypt(m_schedule, in, out, blocks);
    else
        aes::PortableEncrypt(m_schedule, in, out, blocks);
}

void CAes::DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, const uint8_t* outputXor) const {
    if (m_engine == Engine::AesNi)
        aes::AesNiDecrypt(m_schedule, in, out, blocks, outputXor);
    else
        aes::PortableDecrypt(m_schedule, in, out, blocks, outputXor);
}

} // namespace game

#include "game/GameFrameCipher.h"

#include "game/Aes.h"
#include "game/GameFrameMask.h"

#include <cstring>

namespace game {

// Masks the complete 4-byte groups of bytes that start at a block boundary.
static void MaskWords(uint8_t* data, size_t length) {
    for (size_t i = 0; i + 4 <= length; i += 4)
        for (size_t b = 0; b < 4; ++b)
            data[i + b] ^= kGameFrameMaskBytes[i % 16 + b];
}

static bool SetUp(CAes& aes, const uint8_t* input, int length, const char* key, const uint8_t* output) {
    if (!input || !key || !output || length < 0)
        return false;
    return aes.SetKey(reinterpret_cast<const uint8_t*>(key), std::strlen(key));
}

int DecryptGameFrame(const uint8_t* input, int length, const char* key, uint8_t* output) {
    CAes aes;
    if (!SetUp(aes, input, length, key, output))
        return -1;
    const size_t blocks = static_cast<size_t>(length) / CAes::kBlockSize;
    const size_t head = blocks * CAes::kBlockSize;
    // Every complete block starts at a multiple of 16, so its mask is the whole 16-byte mask: it is
    // applied in the same pass as the decryption.
    aes.DecryptBlocks(input, output, blocks, kGameFrameMaskBytes.data());
    const size_t tail = static_cast<size_t>(length) - head;
    std::memmove(output + head, input + head, tail);
    MaskWords(output + head, tail);
    return length;
}

int EncryptGameFrame(const uint8_t* input, int length, const char* key, uint8_t* output) {
    CAes aes;
    if (!SetUp(aes, input, length, key, output))
        return -1;
    std::memmove(output, input, static_cast<size_t>(length));
    MaskWords(output, static_cast<size_t>(length));
    aes.EncryptBlocks(output, output, static_cast<size_t>(length) / CAes::kBlockSize);
    return length;
}

} // namespace game

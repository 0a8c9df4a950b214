#pragma once
// AES block cipher (FIPS-197) for 128-, 192- and 256-bit keys, electronic code book over whole
// blocks. Uses the processor's AES instructions when it has them, else a table-driven path.

#include <cstddef>
#include <cstdint>

namespace game {

class CAes {
public:
    static constexpr size_t kBlockSize = 16;

    enum class Engine { Auto, Portable, AesNi };

    // True when the processor offers the AES instructions (checked once with cpuid).
    static bool AesNiSupported();

    // Auto picks AES-NI when supported; asking for AesNi on a processor without it gives Portable.
    explicit CAes(Engine engine = Engine::Auto);

    Engine ActiveEngine() const { return m_engine; }

    // Key lengths other than 16, 24 and 32 bytes are refused. One key set-up serves both directions.
    bool SetKey(const uint8_t* key, size_t length);

    // in and out may be the same buffer. outputXor (16 bytes, optional) is laid over every result
    // block, which saves a second pass over large buffers.
    void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const;
    void DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks,
                       const uint8_t* outputXor = nullptr) const;

    // Round keys: 4 words per round, each word one column (row 0 in the low byte), which in memory
    // on a little-endian machine is the byte order of the standard.
    struct Schedule {
        int rounds = 0;
        uint32_t encrypt[60] = {};
        uint32_t decrypt[60] = {}; // equivalent inverse cipher: reversed, InvMixColumns applied
    };

private:
    Engine m_engine;
    Schedule m_schedule;
};

} // namespace game

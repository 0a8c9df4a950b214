// AES on the processor's AES instructions. Eight blocks are kept in flight so that the
// instruction latency is hidden; the functions carry their own target attribute, so the rest of
// the program needs no special compiler flags and runs on processors without AES-NI.
#include "game/AesEngines.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <wmmintrin.h>

#define AESNI_TARGET __attribute__((target("aes,sse2")))

namespace game::aes {

bool CpuHasAesNi() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (ecx & bit_AES) && (edx & bit_SSE2);
}

namespace {

struct Keys {
    __m128i k[15];
    int rounds;
};

AESNI_TARGET Keys LoadKeys(const uint32_t* words, int rounds) {
    Keys keys;
    keys.rounds = rounds;
    for (int i = 0; i <= rounds; ++i)
        keys.k[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * i));
    return keys;
}

AESNI_TARGET __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
AESNI_TARGET void Store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

} // namespace

AESNI_TARGET void AesNiEncrypt(const CAes::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
    const Keys keys = LoadKeys(s.encrypt, s.rounds);
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        __m128i b = _mm_xor_si128(Load(in), keys.k[0]);
        for (int r = 1; r < keys.rounds; ++r)
            b = _mm_aesenc_si128(b, keys.k[r]);
        Store(out, _mm_aesenclast_si128(b, keys.k[keys.rounds]));
    }
}

AESNI_TARGET void AesNiDecrypt(const CAes::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks,
                               const uint8_t* outputXor) {
    const Keys keys = LoadKeys(s.decrypt, s.rounds);
    const __m128i mask = outputXor ? Load(outputXor) : _mm_setzero_si128();
    const __m128i first = keys.k[0];
    const __m128i last = keys.k[keys.rounds];
    for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
        __m128i b0 = _mm_xor_si128(Load(in), first);
        __m128i b1 = _mm_xor_si128(Load(in + 16), first);
        __m128i b2 = _mm_xor_si128(Load(in + 32), first);
        __m128i b3 = _mm_xor_si128(Load(in + 48), first);
        __m128i b4 = _mm_xor_si128(Load(in + 64), first);
        __m128i b5 = _mm_xor_si128(Load(in + 80), first);
        __m128i b6 = _mm_xor_si128(Load(in + 96), first);
        __m128i b7 = _mm_xor_si128(Load(in + 112), first);
        for (int r = 1; r < keys.rounds; ++r) {
            const __m128i k = keys.k[r];
            b0 = _mm_aesdec_si128(b0, k);
            b1 = _mm_aesdec_si128(b1, k);
            b2 = _mm_aesdec_si128(b2, k);
            b3 = _mm_aesdec_si128(b3, k);
            b4 = _mm_aesdec_si128(b4, k);
            b5 = _mm_aesdec_si128(b5, k);
            b6 = _mm_aesdec_si128(b6, k);
            b7 = _mm_aesdec_si128(b7, k);
        }
        Store(out, _mm_xor_si128(_mm_aesdeclast_si128(b0, last), mask));
        Store(out + 16, _mm_xor_si128(_mm_aesdeclast_si128(b1, last), mask));
        Store(out + 32, _mm_xor_si128(_mm_aesdeclast_si128(b2, last), mask));
        Store(out + 48, _mm_xor_si128(_mm_aesdeclast_si128(b3, last), mask));
        Store(out + 64, _mm_xor_si128(_mm_aesdeclast_si128(b4, last), mask));
        Store(out + 80, _mm_xor_si128(_mm_aesdeclast_si128(b5, last), mask));
        Store(out + 96, _mm_xor_si128(_mm_aesdeclast_si128(b6, last), mask));
        Store(out + 112, _mm_xor_si128(_mm_aesdeclast_si128(b7, last), mask));
    }
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        __m128i b = _mm_xor_si128(Load(in), first);
        for (int r = 1; r < keys.rounds; ++r)
            b = _mm_aesdec_si128(b, keys.k[r]);
        Store(out, _mm_xor_si128(_mm_aesdeclast_si128(b, last), mask));
    }
}

} // namespace game::aes

#else

namespace game::aes {

// Other processors always take the portable path.
bool CpuHasAesNi() {
    return false;
}
void AesNiEncrypt(const CAes::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
    PortableEncrypt(s, in, out, blocks);
}
void AesNiDecrypt(const CAes::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks,
                  const uint8_t* outputXor) {
    PortableDecrypt(s, in, out, blocks, outputXor);
}

} // namespace game::aes

#endif

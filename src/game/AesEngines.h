#pragma once
// The block loops behind CAes: one portable, one on the AES-NI instructions.

#include "game/Aes.h"

namespace game::aes {

void PortableEncrypt(const CAes::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks);
void PortableDecrypt(const CAes::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks,
                     const uint8_t* outputXor);

bool CpuHasAesNi();
void AesNiEncrypt(const CAes::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks);
void AesNiDecrypt(const CAes::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks,
                  const uint8_t* outputXor);

} // namespace game::aes

#pragma once
// Encryption of the game frame movie: the movie is masked word by word with kGameFrameMaskWords,
// then every complete 16-byte block is AES-encrypted on its own (ECB); the last length % 16 bytes
// stay as they are. Nothing is padded, so the file is exactly as long as the movie.

#include <cstdint>

namespace game {

// Decrypts length bytes of input into output (at least length bytes; may be the input itself).
// Returns length, or -1 when input, key or output is missing, the length is negative or the key is
// not 16, 24 or 32 characters long.
int DecryptGameFrame(const uint8_t* input, int length, const char* key, uint8_t* output);

// The reverse, for launcher-tool encrypt-frame. Same arguments and results.
int EncryptGameFrame(const uint8_t* input, int length, const char* key, uint8_t* output);

} // namespace game

#pragma once
// Publisher signatures of launcher updates: Ed25519 over the executable's bytes, keys and
// signatures written in base64.

#include <cstdint>
#include <string>
#include <vector>

namespace loading {

// Decodes standard base64 (padding optional, blanks and line ends ignored). False on any other
// character or a broken length.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out);
std::string EncodeBase64(const uint8_t* data, size_t length);

enum class SignatureCheck { Valid, NoKey, BadKey, BadSignature, Mismatch };

// Checks `signatureBase64` (64 bytes once decoded) over `data` with `publicKeyBase64` (32 bytes).
SignatureCheck VerifyUpdateSignature(const std::string& publicKeyBase64, const std::string& signatureBase64,
                                     const uint8_t* data, size_t length);

const char* DescribeSignatureCheck(SignatureCheck check);

// Publisher side: a new key pair (raw 32-byte private key and public key, base64) and signing.
bool GenerateUpdateKeyPair(std::string& privateKeyBase64, std::string& publicKeyBase64);
bool SignUpdate(const std::string& privateKeyBase64, const uint8_t* data, size_t length,
                std::string& signatureBase64);

} // namespace loading

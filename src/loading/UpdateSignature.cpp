/*
 * Checks and makes Ed25519 signatures of launcher updates through OpenSSL, with keys and
 * signatures carried as base64 text. Verification decodes both texts and checks their raw lengths
 * before any OpenSSL object is made, so each kind of bad input maps to its own SignatureCheck; the
 * publisher side encodes what OpenSSL produces with the same helpers.
 */
#include "loading/UpdateSignature.h"

#include <memory>
#include <openssl/evp.h>

namespace loading {

namespace {

// Raw Ed25519 sizes: 32-byte public and private keys, 64-byte signatures.
constexpr size_t kKeyLength = 32;
constexpr size_t kSignatureLength = 64;

// Deleters for unique_ptr, so the OpenSSL key and context are freed on every return path.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Index in the standard base64 alphabet; '=' and every other character give -1.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out) {
    out.clear();
    // Each symbol adds 6 bits; once 8 or more wait, the top 8 of them go out as a byte, and the 2
    // or 4 bits left at the end are dropped.
    uint32_t accumulator = 0;
    int bits = 0;
    size_t padding = 0;
    size_t symbols = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int value = Base64Value(c);
        // A symbol after any '=' fails the decode, so padding can only end the text.
        if (value < 0 || padding > 0)
            return false;
        ++symbols;
        accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(accumulator >> bits));
        }
    }
    // One symbol alone cannot carry a byte; padding never exceeds what completes a quantum.
    return symbols % 4 != 1 && padding <= 2 && (padding == 0 || (symbols + padding) % 4 == 0);
}

// Each 3 input bytes become a 24-bit chunk and 4 symbols; a final group of 1 or 2 bytes ends in
// "==" or "=", so 4 bytes give 8 characters.
std::string EncodeBase64(const uint8_t* data, size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < length; i += 3) {
        uint32_t chunk = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < length)
            chunk |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < length)
            chunk |= data[i + 2];
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += i + 1 < length ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < length ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

// The checks run in this order, so an empty key reports NoKey even when the signature is bad too,
// and a key that OpenSSL refuses reports BadKey.
SignatureCheck VerifyUpdateSignature(const std::string& publicKeyBase64, const std::string& signatureBase64,
                                     const uint8_t* data, size_t length) {
    if (publicKeyBase64.empty())
        return SignatureCheck::NoKey;
    std::vector<uint8_t> key, signature;
    if (!DecodeBase64(publicKeyBase64, key) || key.size() != kKeyLength)
        return SignatureCheck::BadKey;
    if (!DecodeBase64(signatureBase64, signature) || signature.size() != kSignatureLength)
        return SignatureCheck::BadSignature;
    Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return SignatureCheck::BadKey;
    // Ed25519 signs the message in one pass, hence the null digest at init and the one-shot call;
    // any result other than 1, errors included, counts as Mismatch.
    int verified = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data, length);
    return verified == 1 ? SignatureCheck::Valid : SignatureCheck::Mismatch;
}

const char* DescribeSignatureCheck(SignatureCheck check) {
    switch (check) {
    case SignatureCheck::Valid:
        return "signature valid";
    case SignatureCheck::NoKey:
        return "no updateKey in the package";
    case SignatureCheck::BadKey:
        return "updateKey is not a base64 Ed25519 public key";
    case SignatureCheck::BadSignature:
        return "signature missing or malformed";
    case SignatureCheck::Mismatch:
        return "signature does not match the download";
    }
    // Reached only for a value outside the enum's five.
    return "unknown";
}

bool GenerateUpdateKeyPair(std::string& privateKeyBase64, std::string& publicKeyBase64) {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        return false;
    Pkey pkey(raw);
    uint8_t privateKey[kKeyLength], publicKey[kKeyLength];
    size_t privateLength = sizeof(privateKey), publicLength = sizeof(publicKey);
    if (EVP_PKEY_get_raw_private_key(pkey.get(), privateKey, &privateLength) != 1 ||
        EVP_PKEY_get_raw_public_key(pkey.get(), publicKey, &publicLength) != 1)
        return false;
    privateKeyBase64 = EncodeBase64(privateKey, privateLength);
    publicKeyBase64 = EncodeBase64(publicKey, publicLength);
    // The stack copy of the raw private key is wiped once its base64 text exists.
    OPENSSL_cleanse(privateKey, sizeof(privateKey));
    return true;
}

bool SignUpdate(const std::string& privateKeyBase64, const uint8_t* data, size_t length,
                std::string& signatureBase64) {
    std::vector<uint8_t> key;
    if (!DecodeBase64(privateKeyBase64, key) || key.size() != kKeyLength)
        return false;
    Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    // The decoded private key bytes are wiped as soon as OpenSSL has been handed them, before the
    // result is checked.
    OPENSSL_cleanse(key.data(), key.size());
    MdCtx ctx(EVP_MD_CTX_new());
    if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    uint8_t signature[kSignatureLength];
    size_t signatureLength = sizeof(signature);
    if (EVP_DigestSign(ctx.get(), signature, &signatureLength, data, length) != 1)
        return false;
    signatureBase64 = EncodeBase64(signature, signatureLength);
    return true;
}

} // namespace loading

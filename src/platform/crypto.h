#pragma once
// Cryptographic primitives (OpenSSL libcrypto underneath).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wz::crypto {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t n);
// PBKDF2 (RFC 2898) with HMAC-SHA1 or HMAC-SHA256.
Bytes Pbkdf2Sha1(const std::string& password, const Bytes& salt, int iterations, size_t outLen);
Bytes Pbkdf2Sha256(const std::string& password, const Bytes& salt, int iterations, size_t outLen);
// AES-256-GCM: returns ciphertext followed by the 16-byte tag; nullopt when
// the tag does not match (wrong key or damaged data). `aad` is authenticated
// but not encrypted (a file header, say), so changing it also fails the tag.
Bytes AesGcmEncrypt(const Bytes& key32, const Bytes& iv12, const Bytes& plain,
                    const Bytes& aad = {});
std::optional<Bytes> AesGcmDecrypt(const Bytes& key32, const Bytes& iv12, const Bytes& cipherAndTag,
                                   const Bytes& aad = {});
// AES-256-CBC with PKCS#7 padding; decrypt returns nullopt on bad padding.
Bytes AesCbcEncrypt(const Bytes& key32, const Bytes& iv16, const Bytes& plain);
std::optional<Bytes> AesCbcDecrypt(const Bytes& key32, const Bytes& iv16, const Bytes& cipher);
// Standard Base64 (RFC 4648, "+" and "/", "=" padding, no line breaks).
std::string Base64Encode(const Bytes& data);
std::optional<Bytes> Base64Decode(const std::string& text);  // strict

}  // namespace wz::crypto

/*
 * Wraps OpenSSL for random bytes, PBKDF2 key derivation and AES-256 in GCM and CBC mode, and does
 * Base64 by itself. The four AES functions set up a fresh context and share RunCipher for the
 * update and final steps. Encryption throws on wrong sizes or a library failure, while decryption
 * gives nullopt for input that is malformed or rejected; a failed context allocation throws in
 * both. Sizes are passed to OpenSSL as int, so inputs have to stay below 2 GiB.
 */
#include "platform/crypto.h"

#include <array>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace wz::crypto {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kGcmIvSize = 12;
constexpr size_t kGcmTagSize = 16;
constexpr size_t kCbcBlock = 16;

// Frees the context on every way out, including the early returns and throws between NewCtx and
// the end of a function.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

Ctx NewCtx() {
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::runtime_error("cipher context allocation failed");
  return ctx;
}

void RequireSize(const Bytes& b, size_t n, const char* what) {
  if (b.size() != n) throw std::invalid_argument(std::string(what) + " has the wrong length");
}

Bytes Pbkdf2(const std::string& password, const Bytes& salt, int iterations, size_t outLen,
             const EVP_MD* md) {
  if (iterations < 1) throw std::invalid_argument("PBKDF2 needs at least one iteration");
  Bytes out(outLen);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, md,
                        static_cast<int>(outLen), out.data()) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return out;
}

// Runs one cipher pass over `in`; false when the final step rejects the data
// (bad padding or, for GCM decryption, a tag mismatch).
bool RunCipher(EVP_CIPHER_CTX* ctx, bool encrypt, const Bytes& in, size_t inLen, Bytes& out) {
  // Leaves one spare block for CBC padding. Encrypting 20 bytes with CBC resizes to 36; update
  // writes 16, the final step 16 more, and the result is cut to 32.
  out.resize(inLen + kCbcBlock);
  int len = 0;
  int total = 0;
  if (inLen > 0) {
    auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    if (update(ctx, out.data(), &len, in.data(), static_cast<int>(inLen)) != 1) return false;
    total = len;
  }
  auto final = encrypt ? EVP_EncryptFinal_ex : EVP_DecryptFinal_ex;
  // For decryption `out` already holds output that was not accepted when this fails, so callers
  // must discard it, as both decrypt functions do by returning nullopt.
  if (final(ctx, out.data() + total, &len) != 1) return false;
  out.resize(static_cast<size_t>(total + len));
  return true;
}

// A null output pointer tells OpenSSL that the bytes are authenticated but not encrypted. It has
// to come after the key and nonce are set and before RunCipher. Empty data is skipped and gives
// the same tag as none.
bool AddAad(EVP_CIPHER_CTX* ctx, bool encrypt, const Bytes& aad) {
  if (aad.empty()) return true;
  int len = 0;
  auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
  return update(ctx, nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built at compile time from kAlphabet, so the two directions cannot disagree. Bytes outside the
// alphabet, "=" among them, stay at -1.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kDecode = MakeDecodeTable();

}  // namespace

Bytes RandomBytes(size_t n) {
  Bytes out(n);
  // A failure throws, so the zero-filled buffer is never returned as if it were random.
  if (n > 0 && RAND_bytes(out.data(), static_cast<int>(n)) != 1)
    throw std::runtime_error("the system random generator failed");
  return out;
}

Bytes Pbkdf2Sha1(const std::string& password, const Bytes& salt, int iterations, size_t outLen) {
  return Pbkdf2(password, salt, iterations, outLen, EVP_sha1());
}

Bytes Pbkdf2Sha256(const std::string& password, const Bytes& salt, int iterations, size_t outLen) {
  return Pbkdf2(password, salt, iterations, outLen, EVP_sha256());
}

// The result is the ciphertext followed by the 16-byte tag; the nonce is not included, so the
// caller has to keep it for decryption. A nonce must never be used twice with the same key.
Bytes AesGcmEncrypt(const Bytes& key32, const Bytes& iv12, const Bytes& plain, const Bytes& aad) {
  RequireSize(key32, kKeySize, "AES-256 key");
  RequireSize(iv12, kGcmIvSize, "GCM nonce");
  Ctx ctx = NewCtx();
  Bytes out;
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key32.data(), iv12.data()) != 1 ||
      !AddAad(ctx.get(), true, aad) || !RunCipher(ctx.get(), true, plain, plain.size(), out))
    throw std::runtime_error("AES-GCM encryption failed");
  // The tag exists only after the final step, hence the second resize. GCM adds no padding: 100
  // bytes of plain text give n = 100 and a result of 116.
  size_t n = out.size();
  out.resize(n + kGcmTagSize);
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize),
                          out.data() + n) != 1)
    throw std::runtime_error("AES-GCM tag failed");
  return out;
}

std::optional<Bytes> AesGcmDecrypt(const Bytes& key32, const Bytes& iv12, const Bytes& cipherAndTag,
                                   const Bytes& aad) {
  if (key32.size() != kKeySize || iv12.size() != kGcmIvSize || cipherAndTag.size() < kGcmTagSize)
    return std::nullopt;
  // Undoes the layout of AesGcmEncrypt: 116 bytes split into 100 and the tag. Exactly 16 bytes are
  // valid and stand for an empty text.
  size_t bodyLen = cipherAndTag.size() - kGcmTagSize;
  // OpenSSL wants a writable tag buffer.
  Bytes tag(cipherAndTag.begin() + static_cast<std::ptrdiff_t>(bodyLen), cipherAndTag.end());
  Ctx ctx = NewCtx();
  Bytes out;
  // The expected tag has to be set before RunCipher, whose final step compares it. `aad` must be
  // the same as at encryption, or that step fails.
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key32.data(), iv12.data()) != 1 ||
      !AddAad(ctx.get(), false, aad) ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagSize),
                          tag.data()) != 1 ||
      !RunCipher(ctx.get(), false, cipherAndTag, bodyLen, out))
    return std::nullopt;
  return out;
}

// OpenSSL's default padding is always added, so 16 bytes of plain text become 32 and an empty text
// becomes 16.
Bytes AesCbcEncrypt(const Bytes& key32, const Bytes& iv16, const Bytes& plain) {
  RequireSize(key32, kKeySize, "AES-256 key");
  RequireSize(iv16, kCbcBlock, "CBC initial vector");
  Ctx ctx = NewCtx();
  Bytes out;
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key32.data(), iv16.data()) != 1 ||
      !RunCipher(ctx.get(), true, plain, plain.size(), out))
    throw std::runtime_error("AES-CBC encryption failed");
  return out;
}

// Padded output is never empty and always whole blocks, so other lengths are refused up front.
// Only the padding is checked at the end: a result does not prove that the key was right.
std::optional<Bytes> AesCbcDecrypt(const Bytes& key32, const Bytes& iv16, const Bytes& cipher) {
  if (key32.size() != kKeySize || iv16.size() != kCbcBlock || cipher.empty() ||
      cipher.size() % kCbcBlock != 0)
    return std::nullopt;
  Ctx ctx = NewCtx();
  Bytes out;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key32.data(), iv16.data()) != 1 ||
      !RunCipher(ctx.get(), false, cipher, cipher.size(), out))
    return std::nullopt;
  return out;
}

std::string Base64Encode(const Bytes& data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = data.size() - i;
  if (rest > 0) {
    // One or two bytes are left, and the missing ones count as zero. The single byte 4D gives v =
    // 4D0000, the indices 19 and 16, and so "TQ==".
    uint32_t v = uint32_t(data[i]) << 16 | (rest == 2 ? uint32_t(data[i + 1]) << 8 : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<Bytes> Base64Decode(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  // The length is a multiple of four here, so a text that is not empty has at least four
  // characters and size() - 2 is in range.
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      bool padSlot = last && k >= 4 - pad;
      int d = padSlot ? 0 : kDecode[static_cast<unsigned char>(text[i + k])];
      if (d < 0) return std::nullopt;  // covers "=" anywhere but the padding slots
      v = v << 6 | static_cast<uint32_t>(d);
    }
    out.push_back(static_cast<uint8_t>(v >> 16));
    // Each "=" in the last group stands for a byte that was never there. "TQ==" has pad = 2 and
    // yields only the byte 4D.
    if (!last || pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (!last || pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

}  // namespace wz::crypto

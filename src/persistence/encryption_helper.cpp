#include "persistence/encryption_helper.h"

#include <cstdint>
#include <vector>

#include "platform/crypto.h"

#ifndef WOBBLE_CODEC_PASSWORD
#define WOBBLE_CODEC_PASSWORD "wz2026"
#endif
#ifndef WOBBLE_CODEC_SALT
#define WOBBLE_CODEC_SALT "57-5a-5f-63-6c-6f-75-64-5f-73-61-6c-74"
#endif

namespace {

using wz::crypto::Bytes;

Bytes SaltBytes() {
  // The salt setting is written as hex bytes separated by dashes.
  Bytes out;
  std::string hex = WOBBLE_CODEC_SALT;
  for (size_t i = 0; i + 1 < hex.size(); i += 3) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

void Derive(Bytes& key, Bytes& iv) {
  Bytes both = wz::crypto::Pbkdf2Sha1(WOBBLE_CODEC_PASSWORD, SaltBytes(), 1000, 48);
  key.assign(both.begin(), both.begin() + 32);
  iv.assign(both.begin() + 32, both.end());
}

Bytes ToUtf16Le(const std::string& s) {
  Bytes out;
  for (size_t i = 0; i < s.size();) {
    uint32_t cp;
    unsigned char c = s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
    i += len;
    auto put = [&](uint16_t u) { out.push_back(u & 0xFF); out.push_back(u >> 8); };
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(uint16_t(0xD800 + (cp >> 10)));
      put(uint16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      put(uint16_t(cp));
    }
  }
  return out;
}

std::string FromUtf16Le(const Bytes& b) {
  std::string out;
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    uint32_t cp = b[i] | (b[i + 1] << 8);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < b.size()) {
      uint32_t lo = b[i + 2] | (b[i + 3] << 8);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
      i += 2;
    }
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string EncryptionHelper::Encrypt(const std::string& clearText) {
  Bytes key, iv;
  Derive(key, iv);
  return wz::crypto::Base64Encode(wz::crypto::AesCbcEncrypt(key, iv, ToUtf16Le(clearText)));
}

std::string EncryptionHelper::Decrypt(const std::string& cipherText) {
  auto raw = wz::crypto::Base64Decode(cipherText);
  if (!raw) throw Error("The text is not valid Base64");
  if (raw->size() % 16 != 0) throw Error("The encrypted text is not a whole number of blocks");
  Bytes key, iv;
  Derive(key, iv);
  auto plain = wz::crypto::AesCbcDecrypt(key, iv, *raw);
  if (!plain) throw Error("Padding is invalid and cannot be removed");
  return FromUtf16Le(*plain);
}

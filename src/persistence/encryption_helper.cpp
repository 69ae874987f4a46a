#include "persistence/encryption_helper.h"

#include <mutex>
#include <optional>
#include <string_view>

#include "platform/crypto.h"

#ifndef WOBBLE_CODEC_PASSWORD
#define WOBBLE_CODEC_PASSWORD "wz2026"
#endif
#ifndef WOBBLE_CODEC_SALT
#define WOBBLE_CODEC_SALT "57-5a-5f-63-6c-6f-75-64-5f-73-61-6c-74"
#endif

namespace {

using wz::crypto::Bytes;

constexpr int kIterations = 1000;
constexpr size_t kKeySize = 32;
constexpr size_t kIvSize = 16;
constexpr size_t kBlock = 16;
constexpr size_t kPasswordLength = 6;
constexpr size_t kSaltLength = 13;
constexpr uint32_t kReplacement = 0xFFFD;

constexpr std::string_view kPasswordSetting = WOBBLE_CODEC_PASSWORD;
// The salt setting is written as hex bytes separated by dashes: "57-5a-...".
constexpr std::string_view kSaltSetting = WOBBLE_CODEC_SALT;

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool IsCodecPassword(std::string_view p) {
  if (p.size() != kPasswordLength) return false;
  for (char c : p)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

constexpr bool IsSaltSetting(std::string_view s) {
  if (s.size() != kSaltLength * 3 - 1) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (i % 3 == 2 ? s[i] != '-' : HexDigit(s[i]) < 0) return false;
  return true;
}

// A build with other settings could not read the cloud copies of this one,
// so a malformed setting stops the build instead of running with it.
static_assert(IsCodecPassword(kPasswordSetting), "WOBBLE_CODEC_PASSWORD must be 6 ASCII characters");
static_assert(IsSaltSetting(kSaltSetting), "WOBBLE_CODEC_SALT must be 13 hex bytes separated by dashes");

const EncryptionHelper::Secret& BuildSecret() {
  static const EncryptionHelper::Secret secret = [] {
    EncryptionHelper::Secret s{std::string(kPasswordSetting), {}};
    for (size_t i = 0; i < kSaltSetting.size(); i += 3)
      s.salt.push_back(uint8_t(HexDigit(kSaltSetting[i]) << 4 | HexDigit(kSaltSetting[i + 1])));
    return s;
  }();
  return secret;
}

// Stretching the password is most of the work of a cloud copy (a
// millisecond or so, on the frame that sends it), and the game has one
// secret: the key and IV of the last secret asked for are kept.
void Derive(const EncryptionHelper::Secret& secret, Bytes& key, Bytes& iv) {
  static std::mutex mutex;
  static std::optional<EncryptionHelper::Secret> last;
  static Bytes lastKey, lastIv;
  std::lock_guard lock(mutex);
  if (!last || last->password != secret.password || last->salt != secret.salt) {
    Bytes both = wz::crypto::Pbkdf2Sha1(secret.password, secret.salt, kIterations, kKeySize + kIvSize);
    lastKey.assign(both.begin(), both.begin() + kKeySize);
    lastIv.assign(both.begin() + kKeySize, both.end());
    last = secret;
  }
  key = lastKey;
  iv = lastIv;
}

void PutUnit(Bytes& out, uint32_t unit) {
  out.push_back(uint8_t(unit & 0xFF));
  out.push_back(uint8_t(unit >> 8));
}

// Each maximal piece that cannot begin a well-formed UTF-8 sequence becomes
// one U+FFFD, so a stray byte never swallows the characters after it.
Bytes ToUtf16Le(std::string_view s) {
  Bytes out;
  out.reserve(s.size() * 2);
  size_t i = 0;
  while (i < s.size()) {
    uint8_t c = uint8_t(s[i]);
    if (c < 0x80) {
      PutUnit(out, c);
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // the range of the next byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
      PutUnit(out, kReplacement);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < len && i + k < s.size(); ++k) {
      uint8_t b = uint8_t(s[i + k]);
      if (b < lo || b > hi) break;
      cp = cp << 6 | (b & 0x3F);
      lo = 0x80;
      hi = 0xBF;
    }
    i += k;
    if (k < len) {
      PutUnit(out, kReplacement);
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      PutUnit(out, 0xD800 + (cp >> 10));
      PutUnit(out, 0xDC00 + (cp & 0x3FF));
    } else {
      PutUnit(out, cp);
    }
  }
  return out;
}

void PutUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | cp >> 6);
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | cp >> 12);
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | cp >> 18);
    out += char(0x80 | (cp >> 12 & 0x3F));
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

std::string FromUtf16Le(const Bytes& b) {
  auto unit = [&b](size_t i) { return uint32_t(b[i]) | uint32_t(b[i + 1]) << 8; };
  auto isHigh = [](uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
  auto isLow = [](uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  std::string out;
  out.reserve(b.size());
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    uint32_t cp = unit(i);
    if (isHigh(cp) && i + 3 < b.size() && isLow(unit(i + 2))) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (isHigh(cp) || isLow(cp)) {
      cp = kReplacement;
    }
    PutUtf8(out, cp);
  }
  if (b.size() % 2 != 0) PutUtf8(out, kReplacement);
  return out;
}

}  // namespace

std::string EncryptionHelper::Encrypt(const std::string& clearText) {
  return Encrypt(clearText, BuildSecret());
}

std::string EncryptionHelper::Decrypt(const std::string& cipherText) {
  return Decrypt(cipherText, BuildSecret());
}

std::string EncryptionHelper::Encrypt(const std::string& clearText, const Secret& secret) {
  Bytes key, iv;
  Derive(secret, key, iv);
  return wz::crypto::Base64Encode(wz::crypto::AesCbcEncrypt(key, iv, ToUtf16Le(clearText)));
}

std::string EncryptionHelper::Decrypt(const std::string& cipherText, const Secret& secret) {
  // The text is decoded as it came: a "+" that turned into a space on the way is not repaired.
  auto raw = wz::crypto::Base64Decode(cipherText);
  if (!raw) throw Error("The text is not valid Base64");
  if (raw->empty() || raw->size() % kBlock != 0)
    throw Error("The encrypted text is not a whole number of blocks");
  Bytes key, iv;
  Derive(secret, key, iv);
  auto plain = wz::crypto::AesCbcDecrypt(key, iv, *raw);
  if (!plain) throw Error("Padding is invalid and cannot be removed");
  return FromUtf16Le(*plain);
}

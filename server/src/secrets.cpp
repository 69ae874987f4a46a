/*
 * Draws random bytes from OpenSSL and turns them into tokens and link codes, and hashes, compares
 * and encodes byte strings. NewToken is RandomBytes passed through Base64Url; NewLinkCode maps
 * random bytes onto a 31-character alphabet, and NormaliseLinkCode brings what is typed back to
 * the same eight characters. Failures in OpenSSL's random or digest calls throw, while malformed
 * text gives false or an empty string.
 */
#include "secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace wz::server::secrets {
namespace {
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";  // 31, no look-alikes
constexpr size_t kCodeLength = 8;
}  // namespace

std::string RandomBytes(size_t n) {
  std::string out(n, '\0');
  if (n && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(n)) != 1)
    throw std::runtime_error("no random bytes from OpenSSL");
  return out;
}

std::string Sha256(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return std::string(reinterpret_cast<char*>(md), len);
}

std::string SaltedHash(std::string_view salt, std::string_view secret) {
  std::string in;
  // Room for both parts up front keeps append from reallocating and leaving a copy of the secret
  // in memory that the cleanse misses.
  in.reserve(salt.size() + secret.size());
  in.append(salt).append(secret);
  std::string out = Sha256(in);
  OPENSSL_cleanse(in.data(), in.size());
  return out;
}

bool SameBytes(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Base64Encode(std::string_view bytes) {
  // 32 bytes need 4 * (34 / 3) = 44 characters; EVP_EncodeBlock also writes a closing zero, which
  // lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
  out.resize(size_t(n));
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  auto valid = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  };
  size_t pad = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=') {
      if (i + 2 < text.size()) return false;  // padding only at the very end
      ++pad;
    } else if (!valid(c) || pad) {
      return false;
    }
  }
  if (pad > 2) return false;
  out.resize(text.size() / 4 * 3);
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes: "QQ==" gives n = 3, and taking off pad = 2
  // leaves the one byte "A".
  out.resize(size_t(n) - pad);
  return true;
}

std::string Base64Url(std::string_view bytes) {
  std::string s = Base64Encode(bytes);
  while (!s.empty() && s.back() == '=') s.pop_back();
  for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return s;
}

std::string NewToken() { return Base64Url(RandomBytes(32)); }

std::string NewLinkCode() {
  std::string code;
  // Rejection sampling keeps every character equally likely.
  while (code.size() < kCodeLength) {
    for (unsigned char b : RandomBytes(16)) {
      // Kept, 248 to 255 would give the first eight letters a ninth chance each.
      if (b >= 248) continue;  // 248 = 8 * 31
      code += kCodeAlphabet[b % kCodeAlphabet.size()];
      if (code.size() == kCodeLength) break;
    }
  }
  return code.substr(0, 4) + "-" + code.substr(4);
}

std::string NormaliseLinkCode(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    if (c == ' ' || c == '-') continue;
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // A look-alike such as O or 0 is refused, not mapped to another character.
    if (kCodeAlphabet.find(c) == std::string_view::npos) return {};
    out += c;
    if (out.size() > kCodeLength) return {};
  }
  return out.size() == kCodeLength ? out : std::string{};
}

}  // namespace wz::server::secrets

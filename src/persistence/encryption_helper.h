#pragma once
// Turns a text into Base64 of AES-256-CBC over its UTF-16LE bytes and back.
// The key (bytes 0-31) and IV (bytes 32-47) come from PBKDF2-HMAC-SHA1 with
// 1000 rounds over a password and a salt, so equal texts give equal results.
// The one-argument forms use the build's codec settings; every build that
// reads the same cloud copies must be made with the same two.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class EncryptionHelper {
 public:
  class Error : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };
  // A password (its UTF-8 bytes are stretched) and a salt of the codec.
  struct Secret {
    std::string password;
    std::vector<uint8_t> salt;
  };

  // Texts are UTF-8; a byte sequence that is not UTF-8 is encrypted as U+FFFD.
  static std::string Encrypt(const std::string& clearText);
  // Throws Error for text that is not Base64, not whole blocks, or badly padded.
  // UTF-16 that is not well formed comes back with U+FFFD in its place.
  static std::string Decrypt(const std::string& cipherText);

  static std::string Encrypt(const std::string& clearText, const Secret& secret);
  static std::string Decrypt(const std::string& cipherText, const Secret& secret);
};

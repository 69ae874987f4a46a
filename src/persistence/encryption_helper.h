#pragma once
// Turns a text into Base64 of AES-256-CBC over its UTF-16LE bytes and back.
// The key and IV come from PBKDF2-HMAC-SHA1 of the build's codec password
// and salt, so equal texts give equal results. Used for the cloud copy.
#include <stdexcept>
#include <string>

class EncryptionHelper {
 public:
  class Error : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };
  static std::string Encrypt(const std::string& clearText);
  // Throws Error for text that is not Base64, not whole blocks, or badly padded.
  static std::string Decrypt(const std::string& cipherText);
};

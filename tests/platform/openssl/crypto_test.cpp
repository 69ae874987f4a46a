/*
 * Checks key derivation, random bytes, AES-CBC, AES-GCM and Base64 against known answers, round
 * trips and damaged input. Expected bytes are written as hex text and parsed by Hex, while
 * passwords, salts and messages pass through Raw. The CBC tests share a key, an IV and a
 * four-block plaintext and ciphertext pair, all built at namespace scope by Hex, so Hex has to
 * stay above them. Decrypting and decoding report failure as std::nullopt, which the tests compare
 * against directly.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>

namespace wz::crypto {
namespace {

// Two digits make one byte, so "fbff" gives 0xFB and 0xFF. The loop bound drops a lone last digit,
// and std::stoi throws on a pair such as "zz".
Bytes Hex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Copies by the string's own length, so zero bytes inside a password or salt survive.
Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct PbkdfCase {
  std::string password;
  std::string salt;
  int iterations;
  size_t length;
  std::string expected;
};

TEST(Pbkdf2Sha1, MatchesPublishedVectors) {
  // The last case passes the lengths 9 and 5 because a plain literal would end at its first zero
  // byte, leaving "pass" and "sa". The 25-byte case needs more than one 20-byte SHA-1 output, so a
  // second block must be derived and cut to 5 bytes.
  const PbkdfCase cases[] = {
      {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
       "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.iterations) + " iterations, " + std::to_string(c.length) + " bytes");
    EXPECT_EQ(Pbkdf2Sha1(c.password, Raw(c.salt), c.iterations, c.length), Hex(c.expected));
  }
}

TEST(Pbkdf2Sha256, MatchesPublishedVectors) {
  // 32 bytes is exactly one SHA-256 output. Two iterations is the smallest count at which
  // successive HMAC results are XORed together.
  const PbkdfCase cases[] = {
      {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.iterations) + " iterations");
    EXPECT_EQ(Pbkdf2Sha256(c.password, Raw(c.salt), c.iterations, c.length), Hex(c.expected));
  }
}

TEST(RandomBytes, GivesTheAskedLengthAndDiffersBetweenCalls) {
  EXPECT_TRUE(RandomBytes(0).empty());
  Bytes a = RandomBytes(32);
  Bytes b = RandomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  // Two honest 32-byte draws agree with a chance of 1 in 2^256, so equality means the generator
  // repeats itself.
  EXPECT_NE(a, b);
}

const Bytes kCbcKey = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes kCbcIv = Hex("000102030405060708090a0b0c0d0e0f");

TEST(AesCbc, FirstBlockMatchesTheKnownAnswer) {
  // In CBC the first ciphertext block depends only on the key, the IV and the first plaintext
  // block, so it can be checked apart from the padding.
  Bytes cipher = AesCbcEncrypt(kCbcKey, kCbcIv, Hex("6bc1bee22e409f96e93d7e117393172a"));
  ASSERT_EQ(cipher.size(), 32u);  // one data block and one block of padding
  EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 16), Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
}

// The four blocks of the published CBC-AES256 example, encryption and decryption.
const Bytes kCbcPlain =
    Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const Bytes kCbcCipher =
    Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

// The padding block that follows the published blocks: sixteen 0x10 bytes
// chained from the last of them, which is what encrypting nothing after it gives.
Bytes PaddingBlockAfter(const Bytes& cipher) {
  // CBC mixes each plaintext block with the ciphertext block before it, so passing the last 16
  // bytes as the IV continues the chain. The argument must hold at least 16 bytes.
  return AesCbcEncrypt(kCbcKey, Bytes(cipher.end() - 16, cipher.end()), {});
}

TEST(AesCbc, EncryptsThePublishedFourBlocksThenAFullPaddingBlock) {
  Bytes cipher = AesCbcEncrypt(kCbcKey, kCbcIv, kCbcPlain);
  // The 64 bytes of plaintext fill four blocks exactly, so padding adds a fifth: (64 / 16 + 1) *
  // 16 = 80.
  ASSERT_EQ(cipher.size(), 80u);
  EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 64), kCbcCipher);
  EXPECT_EQ(Bytes(cipher.begin() + 64, cipher.end()), PaddingBlockAfter(kCbcCipher));
}

TEST(AesCbc, DecryptsThePublishedFourBlocks) {
  Bytes cipher = kCbcCipher;
  Bytes pad = PaddingBlockAfter(kCbcCipher);
  ASSERT_EQ(pad.size(), 16u);
  cipher.insert(cipher.end(), pad.begin(), pad.end());
  EXPECT_EQ(AesCbcDecrypt(kCbcKey, kCbcIv, cipher), kCbcPlain);
  // Without its padding block the published text has no valid padding.
  EXPECT_EQ(AesCbcDecrypt(kCbcKey, kCbcIv, kCbcCipher), std::nullopt);
}

TEST(AesCbc, RoundTripsEveryLengthAroundABlock) {
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 100u}) {
    SCOPED_TRACE(n);
    Bytes plain(n);
    for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
    Bytes cipher = AesCbcEncrypt(kCbcKey, kCbcIv, plain);
    // Padding adds 1 to 16 bytes: 15 bytes become 16, but 16 become 32, and 100 become 112.
    EXPECT_EQ(cipher.size(), (n / 16 + 1) * 16);
    EXPECT_EQ(AesCbcDecrypt(kCbcKey, kCbcIv, cipher), plain);
  }
}

TEST(AesCbc, WrongKeyOrDamagedInputDoesNotGiveThePlaintext) {
  const Bytes plain = Raw("the zoo keeps its secrets well");
  Bytes cipher = AesCbcEncrypt(kCbcKey, kCbcIv, plain);
  Bytes otherKey = kCbcKey;
  otherKey[0] ^= 1;
  auto wrong = AesCbcDecrypt(otherKey, kCbcIv, cipher);
  // A wrong key can by chance produce bytes that end like valid padding, so garbage is accepted as
  // well as nullopt; only the real plaintext fails the test.
  EXPECT_TRUE(!wrong || *wrong != plain);
  // The 30-byte message encrypts to 32 bytes; one byte less is no whole number of blocks, and an
  // empty input has no padding block at all.
  EXPECT_EQ(AesCbcDecrypt(kCbcKey, kCbcIv, Bytes(cipher.begin(), cipher.end() - 1)), std::nullopt);
  EXPECT_EQ(AesCbcDecrypt(kCbcKey, kCbcIv, {}), std::nullopt);
}

TEST(AesGcm, MatchesTheKnownAnswerForAZeroBlock) {
  Bytes out = AesGcmEncrypt(Bytes(32, 0), Bytes(12, 0), Bytes(16, 0));
  // The output is 16 bytes of ciphertext followed by the 16-byte tag.
  EXPECT_EQ(out, Hex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"));
}

TEST(AesGcm, RoundTripsWithAndWithoutAdditionalData) {
  const Bytes key = RandomBytes(32);
  const Bytes iv = RandomBytes(12);
  const Bytes aad = Raw("WZS1 header");
  for (size_t n : {0u, 1u, 16u, 1000u}) {
    SCOPED_TRACE(n);
    Bytes plain = RandomBytes(n);
    Bytes sealed = AesGcmEncrypt(key, iv, plain);
    // GCM does not pad, so sealing adds just the tag; an empty message gives 16 bytes.
    EXPECT_EQ(sealed.size(), n + 16);
    EXPECT_EQ(AesGcmDecrypt(key, iv, sealed), plain);
    EXPECT_EQ(AesGcmDecrypt(key, iv, AesGcmEncrypt(key, iv, plain, aad), aad), plain);
  }
}

TEST(AesGcm, AnyChangeFailsTheTag) {
  const Bytes key = RandomBytes(32);
  const Bytes iv = RandomBytes(12);
  const Bytes aad = Raw("header");
  const Bytes sealed = AesGcmEncrypt(key, iv, Raw("forty-two coins"), aad);

  // Takes the bytes by value, so the shared key, IV, sealed text and additional data stay intact
  // between checks.
  auto flipped = [](Bytes b, size_t at) {
    b[at] ^= 0x01;
    return b;
  };
  EXPECT_EQ(AesGcmDecrypt(flipped(key, 5), iv, sealed, aad), std::nullopt);
  EXPECT_EQ(AesGcmDecrypt(key, flipped(iv, 0), sealed, aad), std::nullopt);
  EXPECT_EQ(AesGcmDecrypt(key, iv, flipped(sealed, 0), aad), std::nullopt);
  EXPECT_EQ(AesGcmDecrypt(key, iv, flipped(sealed, sealed.size() - 1), aad), std::nullopt);
  EXPECT_EQ(AesGcmDecrypt(key, iv, sealed, flipped(aad, 2)), std::nullopt);
  // Leaving out the additional data must fail like changing it, and the 15 bytes in the next check
  // are too few to hold even a tag.
  EXPECT_EQ(AesGcmDecrypt(key, iv, sealed), std::nullopt);
  EXPECT_EQ(AesGcmDecrypt(key, iv, Bytes(sealed.begin(), sealed.begin() + 15), aad), std::nullopt);
}

TEST(Base64, MatchesTheStandardVectorsBothWays) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(Base64Encode(Raw(plain)), encoded);
    EXPECT_EQ(Base64Decode(encoded), Raw(plain));
  }
}

TEST(Base64, RoundTripsShortBinaryData) {
  for (size_t n = 0; n <= 5; ++n) {
    SCOPED_TRACE(n);
    Bytes data;
    // The bytes run 0xFF, 0xDA, 0xB5, 0x90, 0x6B; the first four have the top bit set, which would
    // expose sign extension.
    for (size_t i = 0; i < n; ++i) data.push_back(static_cast<uint8_t>(0xFF - i * 37));
    EXPECT_EQ(Base64Decode(Base64Encode(data)), data);
  }
  // The bits of FB FF split into 62, 63 and 60, which are "+", "/" and "8", so both symbols of the
  // standard alphabet appear.
  EXPECT_EQ(Base64Encode(Hex("fbff")), "+/8=");
}

TEST(Base64, RejectsAnythingOutsideTheStrictForm) {
  // Among these are missing padding ("Zm9"), padding inside a group ("Z=9v"), text after the
  // padding, a trailing newline and the URL alphabet ("Zm-_").
  const char* bad[] = {"Zm9v!", "Zm9", "Z=9v", "Zg===", "Zm9v Zg==", "Zg=a", "====",
                       "Zm9v\n", "Zm-_",  "=Zg=", "Zm9v===="};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Base64Decode(text), std::nullopt);
  }
}

}  // namespace
}  // namespace wz::crypto

/*
 * Checks that EncryptionHelper turns UTF-8 text into Base64 ciphertext and back. Fixed answers pin
 * the exact output under kSecret, while the round trips and size checks pass no secret at all. The
 * failure tests feed Decrypt text that it must refuse with EncryptionHelper::Error, or a secret
 * that differs by one character or one bit. The last two tests cover malformed UTF-8 going in and
 * malformed UTF-16 coming out; both become U+FFFD instead of an error.
 */
#include "persistence/encryption_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/crypto.h"

namespace {

using wz::crypto::Bytes;

// A password and salt other than the build's, with answers worked out apart
// from the game (PBKDF2-HMAC-SHA1 over the UTF-8 password, 1000 rounds, 48
// bytes; AES-256-CBC with PKCS#7 over the UTF-16LE text; Base64).
const EncryptionHelper::Secret kSecret{
    "Kx7#pQ", {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3}};

struct KnownAnswer {
  const char* text;
  const char* encrypted;
};
const KnownAnswer kKnownAnswers[] = {
    {"", "cGWds609or6x74QzEtg2wQ=="},
    {"{}", "tA5Ub8XX4EbyONqybMjteA=="},
    {R"({"Items":[]})", "oTththqkvgygPOxTAHEWvTpzGWCzgKQBfIrefzUTGZA="},
    {R"({"highscore":120})", "7fPGlf2cTvRYTDcx8K7kHAJK6n8a7I9tZQbESHalb037GAWd6B6NTsbIgeee+n3D"},
    {"eight ch", "Ux7GmOjJzH8TgTUviw8Yl8v5sjQFLYqPxCWCXpI0y9c="},
    {"Ёжик в тумане", "oGFvgJxG5nGwf3hoKhBD2AZiEVPxXhiTI0jXKK9I3EE="},
    {"Işık ğüşçö İ", "bYBICnUkdk94h3cJ2kRTPwLocbnyjtE550c3iFpikO4="},
    {"🐘 zoo", "2Uts/uxoMWL554X8QgDQFQ=="},
};

TEST(EncryptionHelper, MatchesAnswersWorkedOutApart) {
  for (const auto& c : kKnownAnswers) {
    SCOPED_TRACE(c.text);
    // Both directions are compared with the stored answer, since a round trip alone would still
    // pass if Encrypt and Decrypt shared the same mistake.
    EXPECT_EQ(EncryptionHelper::Encrypt(c.text, kSecret), c.encrypted);
    EXPECT_EQ(EncryptionHelper::Decrypt(c.encrypted, kSecret), c.text);
  }
}

// Number of UTF-16 code units: a character outside the BMP counts twice.
size_t Utf16Units(const std::string& utf8) {
  size_t n = 0;
  // Continuation bytes (10xxxxxx) add nothing, lead bytes from 0xF0 up add two and other bytes
  // one. "🐘 zoo" is F0 9F 90 98 plus four ASCII bytes, so it gives 2 + 0 + 0 + 0 + 4 = 6.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
  return n;
}

const char* kTexts[] = {
    "",
    "a",
    "eight ch",   // 16 bytes: a whole block of padding follows
    "seven c",    // 14 bytes
    "nine char",  // 18 bytes
    R"({"playerStats":"{\"highscore\":120,\"money\":40}","gamefield":"{\"Items\":[]}"})",
    "Съешь же ещё этих мягких французских булок",
    "Pijamalı hasta yağız şoföre çabucak güvendi. İĞÜŞÖÇ",
    "🐘🦒 a zoo outside the BMP 🐧",
    "mixed: ё ğ 🐘 \t\n\"quotes\" \\ end",
};

TEST(EncryptionHelper, EveryTextComesBackAsItWas) {
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(EncryptionHelper::Decrypt(EncryptionHelper::Encrypt(text)), text);
  }
}

TEST(EncryptionHelper, SizeFollowsTheUtf16LengthAndBase64HasNoLineBreaks) {
  std::string longText(300, 'z');
  std::vector<std::string> texts(std::begin(kTexts), std::end(kTexts));
  // 300 letters make 600 bytes of UTF-16, 608 of ciphertext and 812 of Base64, long enough for an
  // encoder that wraps its lines to show it.
  texts.push_back(longText);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // PKCS#7 adds 1 to 16 bytes, so the division rounds down and one block is added. "seven c" has
    // 14 bytes and gives 16 * (0 + 1) = 16; "eight ch" has 16 and gives 16 * (1 + 1) = 32.
    size_t cipherBytes = 16 * (2 * Utf16Units(text) / 16 + 1);
    std::string encrypted = EncryptionHelper::Encrypt(text);
    EXPECT_EQ(encrypted.size(), 4 * ((cipherBytes + 2) / 3));
    EXPECT_TRUE(std::all_of(encrypted.begin(), encrypted.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
    }));
    EXPECT_EQ(wz::crypto::Base64Decode(encrypted).value_or(Bytes{}).size(), cipherBytes);
  }
  EXPECT_EQ(EncryptionHelper::Encrypt("").size(), 24u);
}

TEST(EncryptionHelper, TheSameTextGivesTheSameResult) {
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    // The IV is derived from the secret along with the key and is not random, so equal texts must
    // give equal ciphertext. The inequality below rules out a constant result.
    EXPECT_EQ(EncryptionHelper::Encrypt(text), EncryptionHelper::Encrypt(text));
  }
  EXPECT_NE(EncryptionHelper::Encrypt("a"), EncryptionHelper::Encrypt("b"));
}

TEST(EncryptionHelper, TextsThatWereNeverEncryptedFail) {
  // Sixteen bytes pass the Base64 and block-size checks, so this case gets as far as the padding
  // check after decryption.
  const std::string oneBlock = wz::crypto::Base64Encode(Bytes(16, 0x41));
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"plain JSON", "{"},
      {"a plain bundle", R"({"playerStats":"","gamefield":""})"},
      {"the empty text", ""},
      {"outside the alphabet", "Zm9v!A=="},
      {"a wrong length", "Zm9vY"},
      {"a misplaced =", "Zm=vYmFy"},
      {"not whole blocks", wz::crypto::Base64Encode(Bytes(15, 0x41))},
      {"bad padding", oneBlock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(EncryptionHelper::Decrypt(c.text), EncryptionHelper::Error);
  }
}

TEST(EncryptionHelper, PlusesTurnedIntoSpacesAreNotRepaired) {
  const KnownAnswer& c = kKnownAnswers[3];
  std::string damaged = c.encrypted;
  // Without a plus in the chosen answer the replacement would do nothing and the text would still
  // decrypt, so the test stops here first.
  ASSERT_NE(damaged.find('+'), std::string::npos);
  std::replace(damaged.begin(), damaged.end(), '+', ' ');
  EXPECT_THROW(EncryptionHelper::Decrypt(damaged, kSecret), EncryptionHelper::Error);
}

TEST(EncryptionHelper, AnotherPasswordOrSaltDoesNotReadTheText) {
  EncryptionHelper::Secret otherPassword = kSecret;
  otherPassword.password.back() = 'R';
  EncryptionHelper::Secret otherSalt = kSecret;
  otherSalt.salt.back() ^= 1;
  for (const auto& c : kKnownAnswers) {
    SCOPED_TRACE(c.text);
    // For these texts the padding check happens to catch both every time.
    // Each comes right after the right secret: the key kept from one secret
    // must not serve another that shares its password or its salt.
    for (const EncryptionHelper::Secret* other : {&otherPassword, &otherSalt}) {
      EXPECT_EQ(EncryptionHelper::Decrypt(c.encrypted, kSecret), c.text);
      EXPECT_THROW(EncryptionHelper::Decrypt(c.encrypted, *other), EncryptionHelper::Error);
    }
  }
}

TEST(EncryptionHelper, BytesThatAreNotUtf8EncryptAsReplacementCharacters) {
  const struct {
    const char* what;
    std::string text;
    // Expected text after the round trip. A sequence that began well but was cut short becomes one
    // U+FFFD, as F0 9F 90 does; where no valid sequence starts that way each byte gets its own, so
    // ED A0 80 gives three.
    std::string back;
  } cases[] = {
      {"a stray continuation byte", "a\x80z", "a\uFFFDz"},
      {"a lead byte cut short", "a\xD0z", "a\uFFFDz"},
      {"a cut four-byte sequence", "a\xF0\x9F\x90z", "a\uFFFDz"},
      {"an encoded surrogate", "a\xED\xA0\x80z", "a\uFFFD\uFFFD\uFFFDz"},
      {"an overlong form", "a\xC0\xAFz", "a\uFFFD\uFFFDz"},
      {"past U+10FFFF", "a\xF5\x80\x80\x80z", "a\uFFFD\uFFFD\uFFFD\uFFFDz"},
      {"cut at the end", "az\xE2\x82", "az\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EncryptionHelper::Decrypt(EncryptionHelper::Encrypt(c.text, kSecret), kSecret), c.back);
  }
}

TEST(EncryptionHelper, Utf16ThatIsNotWellFormedDecryptsWithReplacementCharacters) {
  // Encrypts by hand, because Encrypt starts from UTF-8 and would not produce broken UTF-16. The
  // 48 derived bytes split into a 32-byte key and a 16-byte IV, in the order the helper uses.
  Bytes both = wz::crypto::Pbkdf2Sha1(kSecret.password, kSecret.salt, 1000, 48);
  Bytes key(both.begin(), both.begin() + 32);
  Bytes iv(both.begin() + 32, both.end());
  const struct {
    const char* what;
    // Little-endian code units: 3D D8 is the high surrogate D83D and 18 DC the low surrogate DC18,
    // which together are U+1F418. A leftover single byte also decodes to one U+FFFD.
    Bytes utf16;
    std::string text;
  } cases[] = {
      {"a lone high surrogate", {0x41, 0x00, 0x3D, 0xD8, 0x42, 0x00}, "A\uFFFDB"},
      {"a lone low surrogate", {0x41, 0x00, 0x18, 0xDC, 0x42, 0x00}, "A\uFFFDB"},
      {"a high surrogate at the end", {0x41, 0x00, 0x3D, 0xD8}, "A\uFFFD"},
      {"an odd byte at the end", {0x41, 0x00, 0x42}, "A\uFFFD"},
      {"a whole pair", {0x3D, 0xD8, 0x18, 0xDC}, "🐘"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string encrypted = wz::crypto::Base64Encode(wz::crypto::AesCbcEncrypt(key, iv, c.utf16));
    EXPECT_EQ(EncryptionHelper::Decrypt(encrypted, kSecret), c.text);
  }
}

}  // namespace

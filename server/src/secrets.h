#pragma once
// What the server keeps of a secret is a hash: device secrets as SHA-256 of a
// random salt and the secret (constant-time compared), session tokens and
// link codes as their plain SHA-256, which is also how they are looked up.
// All three are long random strings, so no slow stretching is needed: a
// guess is as hard as the secret's 128 bits or more, and sign-ins stay cheap
// under load. (Link codes are short, but live ten minutes, serve once and are
// tried under a tight per-address limit.)
#include <cstddef>
#include <string>
#include <string_view>

namespace wz::server::secrets {

std::string RandomBytes(size_t n);
std::string Sha256(std::string_view data);
std::string SaltedHash(std::string_view salt, std::string_view secret);
bool SameBytes(std::string_view a, std::string_view b);  // constant time for equal lengths

// Base64 with "-" and "_" and no padding (RFC 4648 section 5).
std::string Base64Url(std::string_view bytes);
// Standard Base64 ("+", "/", "=" padding), strict: nullopt-like false on anything else.
std::string Base64Encode(std::string_view bytes);
bool Base64Decode(std::string_view text, std::string& out);

// A session token: 32 random bytes as Base64Url (43 characters).
std::string NewToken();
// A link code: 8 characters of an alphabet without look-alikes (no 0/O,
// 1/I/L), shown as "ABCD-EFGH".
std::string NewLinkCode();
// What a player typed as the code: upper case, without spaces and dashes;
// empty when it cannot be a code.
std::string NormaliseLinkCode(std::string_view typed);

}  // namespace wz::server::secrets

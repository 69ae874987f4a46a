/*
 * Turns the bodies of server answers into plain structs, refusing an answer at its first bad
 * field. A reader parses the body with Object, then runs field checks such as Text, Whole and
 * Name, which copy a value out only after testing its type and bounds, though Name tests further
 * after its copy. A failed check words the reason in `why`, and the reader returns nullopt, so a
 * half-filled struct stays inside the reader. ReadError is the exception: it keeps its reason to
 * itself and tolerates a bad message.
 */
#include "platform/online/server_answers.h"

#include <algorithm>
#include <cmath>

#include "platform/crypto.h"
#include "platform/json.h"

namespace wz::online {

using nlohmann::json;

namespace {

// The deepest an answer of ours nests (a conflict's "current" in an object).
constexpr int kAnswerDepth = 6;
// Counted in bytes: 24 characters of four bytes each, the longest form in UTF-8, make 96.
constexpr size_t kMaxNameBytes = 96;
constexpr size_t kMaxDescriptionBytes = 256;
// Holds for "top" and "around" separately, so ReadScores may look at up to 202 rows before it
// merges them.
constexpr size_t kMaxRows = 50 + 51;
// A hundred years in milliseconds, the server's bound on played time.
constexpr int64_t kMaxPlayedMs = int64_t(100) * 366 * 24 * 3600 * 1000;

// When the parse fails, `why` is left as the parser worded it; the wording here is only for valid
// JSON of another type, such as a list.
std::optional<json> Object(std::string_view body, std::string& why) {
  json v = wz::json::Parse(body, &why, kAnswerDepth);
  if (v.is_discarded()) return std::nullopt;
  if (!v.is_object()) {
    why = "is not a JSON object";
    return std::nullopt;
  }
  return v;
}

// Each field check fills `why` naming the field and gives false.
bool Fail(std::string& why, const char* key, const char* what) {
  // For the key "rank" this gives: has "rank" missing, not a whole number or out of range. A null
  // key leaves out the quoted part, for a fault that belongs to no field. The constant false lets
  // a check end with "return Fail(...)".
  why = std::string("has ") + (key ? std::string("\"") + key + "\" " : std::string()) + what;
  return false;
}

// An empty text passes; callers that need more, such as Name and Meta, test for it themselves.
// `out` is untouched on failure.
bool Text(const json& o, const char* key, std::string& out, size_t maxBytes, std::string& why) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return Fail(why, key, "missing or not a text");
  const auto& s = it->get_ref<const std::string&>();
  if (!IsShownText(s, maxBytes)) return Fail(why, key, "too long, not UTF-8 or with control characters");
  out = s;
  return true;
}

// Both bounds are allowed values. Callers spell out T, since a plain 0 is an int and would clash
// with an int64_t `out` when the compiler deduces the type.
template <class T>
bool Whole(const json& o, const char* key, T& out, T min, T max, std::string& why) {
  auto v = wz::json::WholeAt<T>(o, key);
  if (!v || *v < min || *v > max) return Fail(why, key, "missing, not a whole number or out of range");
  out = *v;
  return true;
}

// Characters a name never holds (the server refuses them): invisible ones
// and those that turn the text around, which would make a row read otherwise.
bool Invisible(uint32_t cp) {
  // These are zero-width and direction marks, direction overrides and isolates, the byte order
  // mark, private-use characters and variation selectors. Emoji built with a joiner (U+200D) or a
  // variation selector (U+FE0F) are therefore refused in names too.
  return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
         cp == 0xFEFF || (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp >= 0xF0000;
}

// Text has already copied the name when the later checks run, so `out` may hold a refused name;
// callers must drop it when this gives false.
bool Name(const json& o, const char* key, std::string& out, std::string& why) {
  if (!Text(o, key, out, kMaxNameBytes, why)) return false;
  if (out.empty() || out.find_first_of("<>") != std::string::npos) return Fail(why, key, "that is no display name");
  // Valid UTF-8 here (Text checked it): the code points one by one.
  for (size_t i = 0; i < out.size();) {
    const auto c = static_cast<unsigned char>(out[i]);
    // `n` is the number of bytes that follow the lead byte, and the mask below keeps the lead
    // byte's payload. For C3 A9, n is 1, C3 & 1F is 3, and 3 << 6 | 29 gives E9, the letter é. The
    // loop reads out[i + k] without a bounds check, which holds only because Text refused cut-off
    // sequences.
    const size_t n = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    uint32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (size_t k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(out[i + k]) & 0x3F);
    if (Invisible(cp)) return Fail(why, key, "with an invisible or reversing character");
    i += n + 1;
  }
  return true;
}

// The checks stop at the first failure, so `why` names the first bad field and `m` may be partly
// filled. Callers use it only on true.
bool Meta(const json& o, SaveMeta& m, std::string& why) {
  return (Text(o, "name", m.name, 100, why) && (IsSaveName(m.name) || Fail(why, "name", "that is no save name"))) &&
         Whole<uint64_t>(o, "version", m.version, 0, uint64_t(1) << 62, why) &&
         Whole<int64_t>(o, "playedTimeMs", m.playedTimeMs, 0, kMaxPlayedMs, why) &&
         Text(o, "description", m.description, kMaxDescriptionBytes, why) &&
         Whole<int64_t>(o, "modifiedUnixMs", m.modifiedUnixMs, 0, int64_t(1) << 50, why);
}

bool Data(const json& o, std::vector<uint8_t>& out, std::string& why) {
  auto it = o.find("data");
  if (it == o.end() || !it->is_string()) return Fail(why, "data", "missing or not a text");
  const auto& s = it->get_ref<const std::string&>();
  // Checked before decoding, so an oversized text costs no decoding. A full save of 262144 bytes
  // becomes 87382 groups of four, 349528 characters, and that length still passes.
  if (s.size() > (kMaxSaveBytes + 2) / 3 * 4) return Fail(why, "data", "larger than a saved game may be");
  auto bytes = crypto::Base64Decode(s);
  if (!bytes) return Fail(why, "data", "that is not Base64");
  out = std::move(*bytes);
  return true;
}

// A row has no key of its own, hence the null key for one that is not an object. The score stops
// at 2^53, up to which a double also holds every whole number exactly.
bool Row(const json& r, games_services::ScoreEntry& e, std::string& why) {
  if (!r.is_object()) return Fail(why, nullptr, "a row that is not an object");
  auto mine = r.find("isThisPlayer");
  if (mine == r.end() || !mine->is_boolean()) return Fail(why, "isThisPlayer", "missing or not true or false");
  e.isThisPlayer = mine->get<bool>();
  return Whole<int>(r, "rank", e.rank, 1, 2'000'000'000, why) && Name(r, "displayName", e.playerName, why) &&
         Whole<int64_t>(r, "score", e.score, 0, int64_t(1) << 53, why);
}

}  // namespace

// Compares bytes with fixed ranges, so the locale plays no part and any non-ASCII byte fails. The
// length limits are inclusive; an empty id passes only if `min` is 0.
bool IsId(std::string_view id, size_t min, size_t max) {
  if (id.size() < min || id.size() > max) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_'))
      return false;
  return true;
}

// Differs from IsId by allowing a dot: "slot-1.sav" is a save name but not an id.
bool IsSaveName(std::string_view name) {
  if (name.empty() || name.size() > 100) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
          c == '.'))
      return false;
  return true;
}

bool IsShownText(std::string_view s, size_t maxBytes) {
  if (s.size() > maxBytes) return false;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Line breaks and tabs are control characters too, so a text that passes is a single line.
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    // The test for n < 0 comes first, as the cast would turn -1 into a huge number. The last test
    // catches a sequence cut off by the end: a lone C3 has i = 0, n = 1 and size 1, and 1 >= 1
    // refuses it.
    if (n < 0 || c > 0xF4 || i + size_t(n) >= s.size()) return false;
    uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // kLeast is the smallest code point that needs n following bytes, so a longer spelling than
    // necessary is refused: C0 AF decodes to 2F, below 80. Surrogates and values past 10FFFF are
    // not valid in UTF-8 either.
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x80 && cp < 0xA0) return false;  // C1 controls
    i += size_t(n) + 1;
  }
  return true;
}

// The reason for a bad token never quotes it, which keeps the token out of the log. The expiry is
// checked only for its range; whether it has passed is left to the caller.
std::optional<Session> ReadSession(std::string_view body, std::string& why) {
  auto o = Object(body, why);
  if (!o) return std::nullopt;
  Session s;
  auto token = o->find("token");
  if (token == o->end() || !token->is_string() || !IsId(token->get_ref<const std::string&>(), 20, 128)) {
    Fail(why, "token", "missing or not a token");
    return std::nullopt;
  }
  s.token = token->get<std::string>();
  auto account = o->find("account");
  if (!Whole<int64_t>(*o, "expiresAtUnixMs", s.expiresAtUnixMs, 0, int64_t(1) << 50, why)) return std::nullopt;
  if (account == o->end() || !account->is_object()) {
    Fail(why, "account", "missing or not an object");
    return std::nullopt;
  }
  if (!Name(*account, "displayName", s.displayName, why)) return std::nullopt;
  return s;
}

std::optional<SaveMeta> ReadSaveMeta(std::string_view body, std::string& why) {
  auto o = Object(body, why);
  SaveMeta m;
  if (!o || !Meta(*o, m, why)) return std::nullopt;
  return m;
}

// The data stands beside the metadata in the same object, so both checks read from the top level.
// `o` is tested first, since the others dereference it.
std::optional<SaveData> ReadSaveData(std::string_view body, std::string& why) {
  auto o = Object(body, why);
  SaveData d;
  if (!o || !Meta(*o, d.meta, why) || !Data(*o, d.data, why)) return std::nullopt;
  return d;
}

// Takes the same fields as ReadSaveData, but one level down, under "current".
std::optional<SaveData> ReadConflict(std::string_view body, std::string& why) {
  auto o = Object(body, why);
  if (!o) return std::nullopt;
  auto current = o->find("current");
  SaveData d;
  if (current == o->end() || !current->is_object()) {
    Fail(why, "current", "missing or not an object");
    return std::nullopt;
  }
  if (!Meta(*current, d.meta, why) || !Data(*current, d.data, why)) return std::nullopt;
  return d;
}

// One bad entry refuses the whole list, so a caller never takes a shortened list for the complete
// one. An empty list is a valid answer and gives an empty vector.
std::optional<std::vector<SaveMeta>> ReadSaveList(std::string_view body, std::string& why) {
  auto o = Object(body, why);
  if (!o) return std::nullopt;
  auto saves = o->find("saves");
  if (saves == o->end() || !saves->is_array() || saves->size() > 64) {
    Fail(why, "saves", "missing, not a list or too long");
    return std::nullopt;
  }
  std::vector<SaveMeta> out;
  for (const json& s : *saves) {
    SaveMeta m;
    if (!s.is_object()) {
      Fail(why, "saves", "an entry that is not an object");
      return std::nullopt;
    }
    if (!Meta(s, m, why)) return std::nullopt;
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<Scores> ReadScores(std::string_view body, std::string& why) {
  auto o = Object(body, why);
  if (!o) return std::nullopt;
  Scores out;
  // The best rows go in first, and the stable sort below keeps that order among rows of equal
  // rank.
  for (const char* key : {"top", "around"}) {
    auto list = o->find(key);
    if (list == o->end() || !list->is_array() || list->size() > kMaxRows) {
      Fail(why, key, "missing, not a list or too long");
      return std::nullopt;
    }
    for (const json& r : *list) {
      games_services::ScoreEntry e;
      if (!Row(r, e, why)) return std::nullopt;
      // A row of the best that is also around the player is shown once.
      bool seen = false;
      // All four fields have to match. If "top" has ranks 1 to 3 and "around" has 3 to 5, the
      // player's neighbour at rank 3 comes twice and is kept once, leaving five rows.
      for (const auto& x : out.rows)
        seen = seen || (x.rank == e.rank && x.playerName == e.playerName && x.score == e.score &&
                        x.isThisPlayer == e.isThisPlayer);
      if (!seen) out.rows.push_back(std::move(e));
    }
  }
  std::stable_sort(out.rows.begin(), out.rows.end(), [](const auto& a, const auto& b) { return a.rank < b.rank; });
  return out;
}

std::optional<std::vector<AchievementState>> ReadAchievements(std::string_view body, std::string& why) {
  auto o = Object(body, why);
  if (!o) return std::nullopt;
  auto list = o->find("achievements");
  if (list == o->end() || !list->is_array() || list->size() > 1000) {
    Fail(why, "achievements", "missing, not a list or too long");
    return std::nullopt;
  }
  std::vector<AchievementState> out;
  for (const json& a : *list) {
    AchievementState s;
    if (!a.is_object()) {
      Fail(why, "achievements", "an entry that is not an object");
      return std::nullopt;
    }
    auto id = a.find("id"), progress = a.find("progress"), unlocked = a.find("unlocked");
    if (id == a.end() || !id->is_string() || !IsId(id->get_ref<const std::string&>(), 1, 64)) {
      Fail(why, "id", "missing or not an id");
      return std::nullopt;
    }
    // The type is tested before get<double>(), which throws for anything but a number. Fractions
    // are fine here, and `unlocked` is not compared with the progress.
    if (progress == a.end() || !progress->is_number() || !std::isfinite(progress->get<double>()) ||
        progress->get<double>() < 0 || progress->get<double>() > 100) {
      Fail(why, "progress", "missing or not a number from 0 to 100");
      return std::nullopt;
    }
    if (unlocked == a.end() || !unlocked->is_boolean()) {
      Fail(why, "unlocked", "missing or not true or false");
      return std::nullopt;
    }
    s.id = id->get<std::string>();
    s.progress = progress->get<double>();
    s.unlocked = unlocked->get<bool>();
    out.push_back(std::move(s));
  }
  return out;
}

std::optional<std::string> ReadAccountName(std::string_view body, std::string& why) {
  auto o = Object(body, why);
  std::string name;
  if (!o || !Name(*o, "displayName", name, why)) return std::nullopt;
  return name;
}

std::optional<LinkCode> ReadLinkCode(std::string_view body, std::string& why) {
  auto o = Object(body, why);
  if (!o) return std::nullopt;
  LinkCode c;
  auto code = o->find("code");
  // Leaves out I, L, O, 0 and 1, which are easily mistaken for one another when a code is typed
  // in. "ABCD-2345" passes; "ABCD-2340" and lower-case letters do not.
  static constexpr std::string_view kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
  bool ok = code != o->end() && code->is_string() && code->get_ref<const std::string&>().size() == 9;
  if (ok) {
    const auto& s = code->get_ref<const std::string&>();
    for (size_t i = 0; i < s.size(); ++i)
      ok = ok && (i == 4 ? s[i] == '-' : kAlphabet.find(s[i]) != std::string_view::npos);
  }
  if (!ok) {
    Fail(why, "code", "missing or not a link code");
    return std::nullopt;
  }
  c.code = code->get<std::string>();
  if (!Whole<int64_t>(*o, "expiresAtUnixMs", c.expiresAtUnixMs, 0, int64_t(1) << 50, why)) return std::nullopt;
  return c;
}

std::optional<json> ReadSettings(std::string_view body, std::string& why) {
  auto o = Object(body, why);
  if (!o) return std::nullopt;
  if (o->size() > 64) {
    why = "has too many keys";
    return std::nullopt;
  }
  // One value of another type refuses the whole object. A number stored as floating point counts
  // as another type.
  for (const auto& [key, value] : o->items())
    if (!value.is_boolean() && !value.is_number_integer()) {
      // The key is quoted only if it is a short plain id; otherwise "?" stands for it, so the
      // server's text cannot put control characters or a very long key into the log line.
      why = "has \"" + (IsId(key, 1, 64) ? key : std::string("?")) + "\" that is neither true, false nor a whole number";
      return std::nullopt;
    }
  return o;
}

// nullopt means that the body is not an error of the expected form; the caller then has only the
// HTTP result to go by.
std::optional<ServerError> ReadError(std::string_view body) {
  std::string why;
  auto o = Object(body, why);
  if (!o) return std::nullopt;
  auto error = o->find("error");
  if (error == o->end() || !error->is_object()) return std::nullopt;
  ServerError e;
  auto code = error->find("code");
  if (code == error->end() || !code->is_string() || !IsId(code->get_ref<const std::string&>(), 1, 40))
    return std::nullopt;
  e.code = code->get<std::string>();
  // A message that cannot be shown does not cost the code: the error is still returned, with an
  // empty message.
  if (!Text(*error, "message", e.message, 300, why)) e.message.clear();
  return e;
}

}  // namespace wz::online

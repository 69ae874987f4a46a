/*
 * Turns one HTTP request into one JSON answer for sign-in, saves, leaderboards and achievements.
 * Handle wraps Dispatch and turns exceptions into 500 or 503, so handlers below simply throw.
 * Dispatch splits the path into segments, spends the address's allowance, serves the routes that
 * need no session, then resolves the bearer token to an account and serves the rest for that
 * account. The free functions before it validate what a client sent or shape rows as JSON, and
 * keep no state. Shared between requests are the storage, the configuration, three rate limiters
 * and the last health result.
 */
#include "api.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <string_view>

#include "bounded_json.h"
#include "platform/json.h"
#include "secrets.h"

namespace wz::server {
namespace {

using Json = wz::json::Json;  // ordered keys, written compactly, as the game's records

// A hundred years of 365 days, 3 153 600 000 000 ms. The LL on the first factor makes the whole
// product 64-bit; in plain int it would overflow.
constexpr int64_t kMaxPlayedTimeMs = 100LL * 365 * 24 * 3600 * 1000;
// Counted in UTF-8 bytes, not characters. The refusal in the commit route spells the number out,
// so the two change together.
constexpr size_t kMaxDescriptionBytes = 256;

// --- answers ---

Response Answer(int status, const Json& body) {
  Response r;
  r.status = status;
  r.body = body.dump();
  return r;
}

// Every refusal has the shape {"error":{"code":...,"message":...}}. The version conflict parses
// this body again to put the current save beside "error".
Response Fail(int status, const std::string& code, const std::string& message) {
  Json e = Json::object();
  e["code"] = code;
  e["message"] = message;
  Json body = Json::object();
  body["error"] = std::move(e);
  return Answer(status, body);
}

Response BadRequest(const std::string& message) { return Fail(400, "bad_request", message); }

// --- checks on what a client sends ---

bool IdChars(std::string_view s, size_t min, size_t max, bool dot = false) {
  // Both bounds are inclusive. An empty string passes only with a min of 0, which no caller here
  // uses.
  if (s.size() < min || s.size() > max) return false;
  // Plain ASCII ranges rather than isalnum, so the locale has no say and a byte of 0x80 or more is
  // refused whether char is signed or not.
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          (dot && c == '.')))
      return false;
  return true;
}

// Decodes one UTF-8 sequence at s[i]; -1 for an invalid one.
int32_t NextCodePoint(std::string_view s, size_t& i) {
  // The caller must pass i < s.size(). On success i moves past the sequence; on -1 it stays where
  // it was, so a caller has to stop there or it would loop for ever.
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte or
  // 0xF8 and above matches nothing and gives 0.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + size_t(len) > s.size()) return -1;
  // Keeps the payload bits of the lead byte; each further byte adds six. For C3 A9 that is 3, then
  // (3 << 6) | 0x29 = 0xE9.
  int32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    if ((b(i + size_t(k)) >> 6) != 2) return -1;
    cp = (cp << 6) | (b(i + size_t(k)) & 0x3f);
  }
  // Smallest code point each length may carry, indexed by length. It refuses overlong forms: C0 80
  // decodes to 0, below the 0x80 that two bytes need, so one character has just one accepted
  // spelling.
  static const int32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
  i += size_t(len);
  return cp;
}

// Characters that draw nothing or change how text around them reads.
bool Invisible(int32_t cp) {
  // U+200D, the zero-width joiner, falls in these ranges, so a name with a joined emoji is
  // refused. U+00A0 does too, which is why CleanDisplayName handles spaces before it asks here.
  return cp < 0x20 || (cp >= 0x7f && cp <= 0xa0) || cp == 0xad || (cp >= 0x200b && cp <= 0x200f) ||
         (cp >= 0x2028 && cp <= 0x202f) || (cp >= 0x2060 && cp <= 0x206f) || cp == 0xfeff ||
         (cp >= 0xfff0 && cp <= 0xffff) || (cp >= 0xe000 && cp <= 0xf8ff) || cp >= 0xf0000 ||
         (cp >= 0xfe00 && cp <= 0xfe0f) || cp == 0x034f || cp == 0x180e;
}

// Text a client may store (descriptions): valid UTF-8 with no control characters.
bool PlainText(std::string_view s) {
  // Tabs and line breaks count as control characters and are refused; an empty text passes.
  for (size_t i = 0; i < s.size();) {
    int32_t cp = NextCodePoint(s, i);
    if (cp < 0 || cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return false;
  }
  return true;
}

// Gives nullopt alike for a missing key, a wrong type and a value out of range, so the caller has
// one refusal for the three.
std::optional<int64_t> IntField(const nlohmann::json& j, const char* key, int64_t min, int64_t max) {
  auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  // The JSON library keeps non-negative whole numbers as unsigned, so they arrive here and the top
  // bound is compared before narrowing to int64_t. min is not compared in this branch, which
  // relies on callers passing 0, as those below do.
  if (it->is_number_unsigned()) {
    uint64_t v = it->get<uint64_t>();
    if (v > uint64_t(max)) return std::nullopt;
    return int64_t(v);
  }
  // A number written with a fraction or exponent is a float to the parser, so 12.0 is refused as
  // well as 12.5.
  if (!it->is_number_integer()) return std::nullopt;
  int64_t v = it->get<int64_t>();
  if (v < min || v > max) return std::nullopt;
  return v;
}

std::optional<std::string> TextField(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// "top=10&around=3" -> the value of `key`, or `fallback`; nullopt when not a number in range.
std::optional<int> QueryInt(std::string_view query, std::string_view key, int fallback, int max) {
  size_t at = 0;
  // For "top=10&around=3" the first pair ends at 6 and the next search starts at 7. After the last
  // pair at becomes size + 1, which ends the loop; an empty query makes one pass and reaches the
  // fallback.
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(at, end - at);
    size_t eq = pair.find('=');
    // The first pair with the key decides; a later duplicate is not looked at. Keys are compared
    // as sent, without percent-decoding.
    if (eq != std::string_view::npos && pair.substr(0, eq) == key) {
      std::string_view v = pair.substr(eq + 1);
      // At most four digits, so stoi can neither throw nor overflow. No sign is accepted, hence no
      // lower bound to check: "0010" is 10, "00010" and "-1" are refused.
      if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
      int n = std::stoi(std::string(v));
      if (n > max) return std::nullopt;
      return n;
    }
    at = end + 1;
  }
  return fallback;
}

// Empty segments vanish, so "/v1//saves/" gives "v1" and "saves". The results are views into path
// and must not outlive the string behind it.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < path.size()) {
    if (path[at] == '/') {
      ++at;
      continue;
    }
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    out.push_back(path.substr(at, end - at));
    at = end;
  }
  return out;
}

Json MetaJson(const SaveMeta& m) {
  Json j = Json::object();
  j["name"] = m.name;
  j["version"] = m.version;
  j["playedTimeMs"] = m.playedTimeMs;
  j["description"] = m.description;
  j["modifiedUnixMs"] = m.modifiedAt;
  j["size"] = m.size;
  return j;
}

// viewer is the signed-in account. It only sets isThisPlayer; account ids themselves are not put
// in the answer.
Json ScoreJson(const ScoreRow& s, int64_t viewer) {
  Json j = Json::object();
  j["rank"] = s.rank;
  j["displayName"] = s.displayName;
  j["score"] = s.score;
  j["isThisPlayer"] = s.accountId == viewer;
  return j;
}

// Both unlock keys are present in every case: a locked achievement has unlocked false and a null
// time.
Json AchievementJson(const Achievement& a) {
  Json j = Json::object();
  j["id"] = a.id;
  j["progress"] = static_cast<float>(a.progress);
  j["unlocked"] = a.unlockedAt.has_value();
  if (a.unlockedAt)
    j["unlockedUnixMs"] = *a.unlockedAt;
  else
    j["unlockedUnixMs"] = nullptr;
  return j;
}

bool Contains(const std::vector<std::string>& list, std::string_view s) {
  for (const auto& e : list)
    if (e == s) return true;
  return false;
}

}  // namespace

// Wall-clock time, which can be set back while the server runs; Healthz allows for that.
int64_t SystemNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Trims the name and joins runs of spaces: "  Ann   Lee " becomes "Ann Lee". An empty result means
// refused, whether the name was blank, too long or held a forbidden character.
std::string CleanDisplayName(const std::string& name) {
  std::string out;
  size_t count = 0;
  bool pendingSpace = false;
  for (size_t i = 0; i < name.size();) {
    size_t start = i;
    int32_t cp = NextCodePoint(name, i);
    if (cp < 0 || cp == '<' || cp == '>') return {};
    // The ideographic and no-break spaces count as spaces too and are stored as a plain one.
    if (cp == ' ' || cp == 0x3000 || cp == 0xa0) {
      // A space is only remembered here and written once a visible character follows, so trailing
      // spaces drop out; while out is empty there is nothing to separate, so leading ones do too.
      pendingSpace = !out.empty();
      continue;
    }
    if (Invisible(cp)) return {};
    if (pendingSpace) {
      out += ' ';
      ++count;
      pendingSpace = false;
    }
    out.append(name, start, i - start);
    // Counts code points, including the single spaces kept between words: the 25th refuses the
    // name instead of cutting it.
    if (++count > 24) return {};
  }
  return out;
}

// The limiters read config_, not the parameter, which has been moved from by then. Members are
// initialised in declaration order, so config_ has to be declared before them.
Api::Api(Storage& storage, Config config, Clock clock)
    : storage_(storage),
      config_(std::move(config)),
      clock_(std::move(clock)),
      perAccount_(config_.perAccount),
      perAddress_(config_.perAddress),
      signIn_(config_.signInPerAddress) {}

// Only a PUT below /v1/saves/ gets the larger commit limit. The test is on the start of the
// target, so a query string after it makes no difference.
size_t Api::BodyLimit(const std::string& method, const std::string& target) const {
  if (method == "PUT" && target.rfind("/v1/saves/", 0) == 0) return config_.MaxCommitBodyBytes();
  return config_.maxBodyBytes;
}

Response Api::Healthz() {
  // A load balancer may ask often: the database is asked at most once a second.
  int64_t now = clock_();
  // With the last check at 5000, a call at 5999 reuses the result and one at 6000 pings again. The
  // second test covers a clock set back, which would otherwise hold the old result until the time
  // caught up.
  if (now - healthAt_.load() >= 1000 || now < healthAt_.load()) {
    healthy_ = storage_.Ping();
    healthAt_ = now;
  }
  Json j = Json::object();
  j["status"] = healthy_ ? "ok" : "degraded";
  j["database"] = healthy_ ? "ok" : "unreachable";
  return Answer(healthy_ ? 200 : 503, j);
}

// The exception's text goes into problem, while the body sent to the client carries a general
// message.
Response Api::Handle(const Request& request) {
  try {
    return Dispatch(request);
  } catch (const sql::Error& e) {
    Response r;
    // These two kinds are treated as passing, so the client is told to try again in a second; any
    // other database error is a 500.
    if (e.kind() == sql::Error::Kind::Unavailable || e.kind() == sql::Error::Kind::Retry) {
      r = Fail(503, "unavailable", "the service is unavailable for a moment; try again");
      r.headers.emplace_back("Retry-After", "1");
    } else {
      r = Fail(500, "internal", "the request failed on the server");
    }
    r.problem = e.what();
    return r;
  } catch (const std::exception& e) {
    Response r = Fail(500, "internal", "the request failed on the server");
    r.problem = e.what();
    return r;
  }
}

// The order of the steps matters: health checks come before any allowance is spent, the address
// limit before parsing and database work, and the account limit after the session lookup that
// yields the account. path, query and seg are views into rq.target.
Response Api::Dispatch(const Request& rq) {
  std::string_view target = rq.target;
  size_t q = target.find('?');
  std::string_view path = target.substr(0, q), query = q == std::string_view::npos ? "" : target.substr(q + 1);
  std::vector<std::string_view> seg = Segments(path);
  const std::string& m = rq.method;
  auto notAllowed = [](const char* allow) {
    Response r = Fail(405, "method_not_allowed", std::string("this address takes ") + allow);
    r.headers.emplace_back("Allow", allow);
    return r;
  };

  if (seg.size() == 1 && seg[0] == "healthz") {
    if (m != "GET" && m != "HEAD") return notAllowed("GET");
    return Healthz();
  }
  if (seg.empty() || seg[0] != "v1") return Fail(404, "not_found", "no such address");
  if (rq.body.size() > BodyLimit(m, std::string(path)))
    return Fail(413, "body_too_large", "the body is larger than this address takes");

  int64_t now = clock_();
  int64_t retryMs = 0;
  auto limited = [&](int64_t ms) {
    Response r = Fail(429, "rate_limited", "too many requests; slow down");
    // Retry-After is in whole seconds, rounded up so a client does not return too early: 1 ms
    // gives 1, 1500 ms gives 2. The floor of 1 covers a wait of 0.
    r.headers.emplace_back("Retry-After", std::to_string(std::max<int64_t>(1, (ms + 999) / 1000)));
    return r;
  };
  // Requests with a bad or missing token count here as well, so guessing tokens is slowed before
  // each lookup in the database.
  if (!perAddress_.Take(rq.remoteAddress, now, &retryMs)) return limited(retryMs);

  auto body = [&]() { return ParseBoundedObject(rq.body, {BodyLimit(m, std::string(path)), config_.maxJsonDepth}); };
  auto bodyError = [](const ParsedJson& p) {
    return p.tooDeep ? Fail(400, "too_deep", p.error) : Fail(400, "invalid_json", p.error);
  };

  // --- no sign-in needed ---
  if (seg.size() == 2 && seg[1] == "settings") {
    if (m != "GET") return notAllowed("GET");
    Json j = Json::object();
    for (auto& [k, v] : config_.remoteSettings.items()) {
      if (v.is_boolean())
        j[k] = v.get<bool>();
      else
        j[k] = v.get<int64_t>();
    }
    return Answer(200, j);
  }

  // Storage is given only the token's hash; the token itself appears once, in this answer. The
  // session runs from the time the request was taken up, not from the end of the work.
  auto startSession = [&](int64_t accountId, const std::string& deviceId, bool created) {
    std::string token = secrets::NewToken();
    Session s{accountId, deviceId, now + config_.sessionSeconds * 1000};
    storage_.CreateSession(secrets::Sha256(token), s, config_.sessionsPerDevice);
    auto account = storage_.GetAccount(accountId);
    Json a = Json::object();
    a["displayName"] = account ? account->displayName : "";
    Json j = Json::object();
    j["token"] = token;
    j["expiresAtUnixMs"] = s.expiresAt;
    j["created"] = created;
    j["account"] = std::move(a);
    Response r = Answer(200, j);
    r.accountId = accountId;
    return r;
  };
  // Returns the refusal to send, or nullopt when both fields are good. id and secret are written
  // only in the second case.
  auto deviceFields = [&](const nlohmann::json& j, std::string& id, std::string& secret) -> std::optional<Response> {
    auto i = TextField(j, "deviceId");
    auto s = TextField(j, "deviceSecret");
    if (!i || !IdChars(*i, 16, 64)) return BadRequest("deviceId must be 16 to 64 of A-Z a-z 0-9 - _");
    if (!s || !IdChars(*s, 32, 128)) return BadRequest("deviceSecret must be 32 to 128 of A-Z a-z 0-9 - _");
    id = *i;
    secret = *s;
    return std::nullopt;
  };
  // Each call draws a new salt, so two devices with the same secret still get different hashes.
  auto newDevice = [&](const std::string& id, const std::string& secret) {
    Device d;
    d.id = id;
    d.salt = secrets::RandomBytes(16);
    d.secretHash = secrets::SaltedHash(d.salt, secret);
    return d;
  };

  if (seg.size() == 2 && seg[1] == "sessions") {
    if (m != "POST") return notAllowed("POST");
    // A second, separate allowance for sign-ins, on top of the general one for the address.
    // Joining with a link code draws on the same one, and a failed attempt costs as much as a good
    // one.
    if (!signIn_.Take(rq.remoteAddress, now, &retryMs)) return limited(retryMs);
    ParsedJson p = body();
    if (!p.value) return bodyError(p);
    std::string id, secret;
    if (auto bad = deviceFields(*p.value, id, secret)) return *bad;
    // If another request registers the device between the lookup and the insert, CreateAccount
    // yields nothing and the next round finds that device and checks the secret against it.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (auto d = storage_.FindDevice(id)) {
        if (!secrets::SameBytes(d->secretHash, secrets::SaltedHash(d->salt, secret)))
          return Fail(401, "wrong_secret", "this device is known with another secret");
        return startSession(d->accountId, id, false);
      }
      if (auto account = storage_.CreateAccount(newDevice(id, secret), now)) return startSession(*account, id, true);
    }
    return Fail(503, "unavailable", "the sign-in raced another one; try again");
  }

  if (seg.size() == 3 && seg[1] == "link-codes" && seg[2] == "join") {
    if (m != "POST") return notAllowed("POST");
    if (!signIn_.Take(rq.remoteAddress, now, &retryMs)) return limited(retryMs);
    ParsedJson p = body();
    if (!p.value) return bodyError(p);
    std::string id, secret;
    if (auto bad = deviceFields(*p.value, id, secret)) return *bad;
    auto typed = TextField(*p.value, "code");
    // A missing code and one that cannot be normalised both become empty and get a 400; a
    // well-formed code that storage does not accept gets a 404 below.
    std::string code = typed ? secrets::NormaliseLinkCode(*typed) : "";
    if (code.empty()) return Fail(400, "invalid_code", "a link code is 8 letters and digits, as ABCD-EFGH");
    // The hash of a known device depends on its own salt, so the callback recomputes it from the
    // Device it is handed instead of using the new one's.
    auto join = storage_.JoinWithCode(
        secrets::Sha256(code), newDevice(id, secret),
        [&](const Device& d) { return secrets::SameBytes(d.secretHash, secrets::SaltedHash(d.salt, secret)); }, now);
    if (join.outcome == Storage::JoinOutcome::NoSuchCode)
      return Fail(404, "invalid_code", "this link code is unknown, used or expired");
    if (join.outcome == Storage::JoinOutcome::WrongSecret)
      return Fail(401, "wrong_secret", "this device is known with another secret");
    return startSession(join.accountId, id, false);
  }

  // --- everything else needs a session ---
  std::string_view auth = rq.authorization;
  constexpr std::string_view kBearer = "Bearer ";
  if (auth.substr(0, kBearer.size()) != kBearer) return Fail(401, "unauthorized", "sign in first (Authorization: Bearer TOKEN)");
  std::string token(auth.substr(kBearer.size()));
  // Turns away malformed tokens without a database lookup. NewToken has to keep giving 43 such
  // characters, or the sessions it starts are refused here.
  if (!IdChars(token, 43, 43)) return Fail(401, "unauthorized", "the token is not valid");
  std::string tokenHash = secrets::Sha256(token);
  auto session = storage_.FindSession(tokenHash);
  if (!session) return Fail(401, "unauthorized", "the token is not valid");
  // The session is already over in the millisecond of expiresAt. The separate code lets a client
  // tell an old session from an unknown token.
  if (session->expiresAt <= now) return Fail(401, "token_expired", "the session has expired; sign in again");
  const int64_t me = session->accountId;
  auto mine = [&](Response r) {
    r.accountId = me;
    return r;
  };
  // Keyed by account, so devices linked to one account share the allowance.
  if (!perAccount_.Take(std::to_string(me), now, &retryMs)) return mine(limited(retryMs));

  if (seg.size() == 3 && seg[1] == "sessions" && seg[2] == "current") {
    if (m != "DELETE") return mine(notAllowed("DELETE"));
    storage_.DeleteSession(tokenHash);
    return mine(Answer(200, Json::object()));
  }

  if (seg.size() == 2 && seg[1] == "me") {
    auto accountJson = [&]() {
      auto a = storage_.GetAccount(me);
      Json j = Json::object();
      j["displayName"] = a ? a->displayName : "";
      j["createdUnixMs"] = a ? a->createdAt : 0;
      return j;
    };
    if (m == "GET") return mine(Answer(200, accountJson()));
    if (m != "PUT") return mine(notAllowed("GET, PUT"));
    ParsedJson p = body();
    if (!p.value) return mine(bodyError(p));
    auto name = TextField(*p.value, "displayName");
    // 96 bytes is 24 characters of four bytes each. The size is taken before spaces are trimmed,
    // so much padding can refuse a name that would fit once cleaned.
    std::string clean = name && name->size() <= 96 ? CleanDisplayName(*name) : "";
    if (clean.empty())
      return mine(Fail(400, "invalid_name",
                       "a name is 1 to 24 characters, without control or invisible characters and without < or >"));
    storage_.SetDisplayName(me, clean);
    return mine(Answer(200, accountJson()));
  }

  if (seg.size() == 2 && seg[1] == "link-codes") {
    if (m != "POST") return mine(notAllowed("POST"));
    int64_t expires = now + config_.linkCodeSeconds * 1000;
    // Up to four codes are tried, attempts 0 to 3. A clash on the last is rethrown, as is any
    // other error at once, and Handle turns the clash into a 500.
    for (int attempt = 0;; ++attempt) {
      std::string code = secrets::NewLinkCode();
      try {
        // Hashed in normalised form, the same form the join route hashes, so the two match however
        // the player types the code.
        storage_.PutLinkCode(secrets::Sha256(secrets::NormaliseLinkCode(code)), me, expires);
      } catch (const sql::Error& e) {
        if (e.kind() == sql::Error::Kind::Constraint && attempt < 3) continue;  // the same code is live elsewhere
        throw;
      }
      Json j = Json::object();
      j["code"] = code;
      j["expiresAtUnixMs"] = expires;
      return mine(Answer(200, j));
    }
  }

  if (seg.size() >= 2 && seg[1] == "saves") {
    if (seg.size() == 2) {
      if (m != "GET") return mine(notAllowed("GET"));
      Json list = Json::array();
      for (const SaveMeta& s : storage_.ListSaves(me)) list.push_back(MetaJson(s));
      Json j = Json::object();
      j["saves"] = std::move(list);
      return mine(Answer(200, j));
    }
    std::string name(seg[2]);
    if (!IdChars(name, 1, 100, true)) return mine(Fail(400, "invalid_name", "a save's name is 1 to 100 of A-Z a-z 0-9 . - _"));
    if (seg.size() == 4 && seg[3] == "data") {
      if (m != "GET") return mine(notAllowed("GET"));
      Save s = storage_.GetSave(me, name, true);
      Json j = MetaJson(s.meta);
      j["data"] = secrets::Base64Encode(s.data);
      return mine(Answer(200, j));
    }
    if (seg.size() != 3) return mine(Fail(404, "not_found", "no such address"));
    if (m == "GET") return mine(Answer(200, MetaJson(storage_.GetSave(me, name, false).meta)));
    if (m != "PUT") return mine(notAllowed("GET, PUT"));
    ParsedJson p = body();
    if (!p.value) return mine(bodyError(p));
    CommitRequest c;
    c.name = name;
    // The five fields are read first and checked in turn afterwards, so the answer names the first
    // bad one.
    auto base = IntField(*p.value, "baseVersion", 0, INT64_MAX / 2);
    auto rid = TextField(*p.value, "requestId");
    auto played = IntField(*p.value, "playedTimeMs", 0, kMaxPlayedTimeMs);
    auto desc = TextField(*p.value, "description");
    auto data = TextField(*p.value, "data");
    if (!base) return mine(BadRequest("baseVersion must be the version read (0 for none), a whole number"));
    if (!rid || !IdChars(*rid, 8, 64)) return mine(BadRequest("requestId must be 8 to 64 of A-Z a-z 0-9 - _"));
    if (!played) return mine(BadRequest("playedTimeMs must be a whole number of milliseconds, 0 or more"));
    if (!desc || desc->size() > kMaxDescriptionBytes || !PlainText(*desc))
      return mine(BadRequest("description must be text of at most 256 bytes without control characters"));
    if (!data || !secrets::Base64Decode(*data, c.data)) return mine(BadRequest("data must be Base64"));
    // The limit is on the decoded bytes; the body's own limit has already bounded the longer
    // Base64 text.
    if (c.data.size() > config_.maxSaveBytes)
      return mine(Fail(413, "save_too_large", "a save holds at most " + std::to_string(config_.maxSaveBytes) + " bytes"));
    c.baseVersion = *base;
    c.requestId = *rid;
    c.playedTimeMs = *played;
    c.description = *desc;
    CommitResult r = storage_.Commit(me, c, now, config_.maxSavesPerAccount);
    // Each outcome returns from within the switch. One added without a return would fall through
    // to the 404 at the end of Dispatch, although the commit had been handled.
    switch (r.outcome) {
      case CommitResult::Outcome::Committed:
      // A repeated request gets the same kind of answer as the first, so a client that lost the
      // reply can send the commit again with its requestId.
      case CommitResult::Outcome::Replayed:
        return mine(Answer(200, MetaJson(r.current.meta)));
      case CommitResult::Outcome::TooManySaves:
        return mine(Fail(409, "too_many_saves",
                         "an account holds at most " + std::to_string(config_.maxSavesPerAccount) + " saves"));
      case CommitResult::Outcome::Conflict: {
        Response resp = Fail(409, "version_conflict", "the save has a newer version; settle with it and commit again");
        Json j = Json::parse(resp.body);
        Json cur = MetaJson(r.current.meta);
        // The newer save's contents come with the refusal, so the client can merge and commit on
        // that version without another read.
        cur["data"] = secrets::Base64Encode(r.current.data);
        j["current"] = std::move(cur);
        resp.body = j.dump();
        return mine(resp);
      }
    }
  }

  if (seg.size() >= 3 && seg[1] == "leaderboards") {
    std::string board(seg[2]);
    // Only configured names go further, so a request cannot make storage look up a board of its
    // own invention.
    if (!Contains(config_.leaderboards, board)) return mine(Fail(404, "not_found", "no such leaderboard"));
    if (seg.size() == 4 && seg[3] == "scores") {
      if (m != "GET") return mine(notAllowed("GET"));
      auto top = QueryInt(query, "top", 10, Storage::kMaxTop);
      auto around = QueryInt(query, "around", 3, Storage::kMaxAround);
      // The text spells out the limits and has to change together with kMaxTop and kMaxAround. A 0
      // is valid and asks for none of those rows.
      if (!top || !around) return mine(BadRequest("top is 0 to 50 and around 0 to 25"));
      BoardView v = storage_.LoadBoard(board, me, *top, *around);
      Json j = Json::object();
      Json topRows = Json::array(), aroundRows = Json::array();
      for (auto& s : v.top) topRows.push_back(ScoreJson(s, me));
      for (auto& s : v.around) aroundRows.push_back(ScoreJson(s, me));
      j["top"] = std::move(topRows);
      j["around"] = std::move(aroundRows);
      if (v.player)
        j["player"] = ScoreJson(*v.player, me);
      else
        j["player"] = nullptr;
      j["total"] = v.total;
      return mine(Answer(200, j));
    }
    if (seg.size() == 5 && seg[3] == "scores" && seg[4] == "me") {
      if (m != "PUT") return mine(notAllowed("PUT"));
      ParsedJson p = body();
      if (!p.value) return mine(bodyError(p));
      auto score = IntField(*p.value, "score", 0, config_.maxScore);
      if (!score)
        return mine(Fail(400, "invalid_score", "a score is a whole number from 0 to " + std::to_string(config_.maxScore)));
      auto rep = storage_.ReportScore(board, me, *score, now);
      Json j = Json::object();
      j["bestScore"] = rep.best;
      j["improved"] = rep.improved;
      return mine(Answer(200, j));
    }
    return mine(Fail(404, "not_found", "no such address"));
  }

  if (seg.size() >= 2 && seg[1] == "achievements") {
    if (seg.size() == 2) {
      if (m != "GET") return mine(notAllowed("GET"));
      std::vector<Achievement> have = storage_.ListAchievements(me);
      Json list = Json::array();
      // The configuration sets the list and its order: an achievement without a stored row shows
      // as 0 and locked, and a stored one no longer configured is left out.
      for (const std::string& id : config_.achievements) {
        Achievement a{id, 0, std::nullopt};
        for (auto& h : have)
          if (h.id == id) a = h;
        list.push_back(AchievementJson(a));
      }
      Json j = Json::object();
      j["achievements"] = std::move(list);
      return mine(Answer(200, j));
    }
    if (seg.size() != 3) return mine(Fail(404, "not_found", "no such address"));
    std::string id(seg[2]);
    if (!Contains(config_.achievements, id)) return mine(Fail(404, "not_found", "no such achievement"));
    if (m != "PUT") return mine(notAllowed("PUT"));
    ParsedJson p = body();
    if (!p.value) return mine(bodyError(p));
    auto it = p.value->find("progress");
    // is_number comes first because get<double> throws on a string, which would end as a 500
    // instead of this 400. Fractions are allowed, and so are 0 and 100 themselves.
    if (it == p.value->end() || !it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
        it->get<double>() > 100)
      return mine(BadRequest("progress is a number from 0 to 100"));
    return mine(Answer(200, AchievementJson(storage_.ReportProgress(me, id, it->get<double>(), now))));
  }

  return mine(Fail(404, "not_found", "no such address"));
}

}  // namespace wz::server

/*
 * Turns a DeviceState into one line of JSON text and back. Write puts out the whole state, with
 * the bytes of saves and commits as Base64. Read fills a local state through TextAt, WholeAt and
 * DataAt and returns it only when everything has passed, so a caller never gets a half-read state.
 * An absent key generally keeps its default, while a value of the wrong type, size or range
 * refuses the whole text, with the reason in `why`.
 */
#include "platform/online/device_state.h"

#include <cmath>

#include "platform/crypto.h"
#include "platform/json.h"

namespace wz::online {

using nlohmann::json;

bool operator==(const SaveMeta& a, const SaveMeta& b) {
  return a.name == b.name && a.version == b.version && a.playedTimeMs == b.playedTimeMs &&
         a.description == b.description && a.modifiedUnixMs == b.modifiedUnixMs;
}
bool operator==(const SaveData& a, const SaveData& b) { return a.meta == b.meta && a.data == b.data; }

namespace {

// Read looks these keys up by the same spelling; one renamed here alone would count as absent
// there.
json MetaJson(const SaveMeta& m) {
  return {{"name", m.name},
          {"version", m.version},
          {"playedTimeMs", m.playedTimeMs},
          {"description", m.description},
          {"modifiedUnixMs", m.modifiedUnixMs}};
}

// False only for a value that is present but is no string or is longer than `max` bytes (not
// characters); `out` is then untouched.
bool TextAt(const json& o, const char* key, std::string& out, size_t max) {
  auto it = o.find(key);
  if (it == o.end()) return true;  // a key of a later file's absent: the default
  if (!it->is_string() || it->get_ref<const std::string&>().size() > max) return false;
  out = it->get<std::string>();
  return true;
}

// Both ends of the range are allowed, and `out` changes only when a value is accepted.
template <class T>
bool WholeAt(const json& o, const char* key, T& out, T min, T max) {
  if (!o.contains(key)) return true;
  auto v = wz::json::WholeAt<T>(o, key);
  if (!v || *v < min || *v > max) return false;
  out = *v;
  return true;
}

bool DataAt(const json& o, std::vector<uint8_t>& out) {
  std::string text;
  // Base64 takes 4 characters for every 3 bytes begun, so a limit of 10 bytes would allow (10 + 2)
  // / 3 * 4 = 16 characters. Longer text is refused before it is decoded.
  if (!TextAt(o, "data", text, (kMaxSaveBytes + 2) / 3 * 4)) return false;
  auto bytes = crypto::Base64Decode(text);
  if (!bytes) return false;
  out = std::move(*bytes);
  return true;
}

}  // namespace

std::string DeviceState::Write() const {
  json o = json::object();
  o["server"] = server;
  o["deviceId"] = deviceId;
  o["deviceSecret"] = deviceSecret;
  o["token"] = token;
  o["tokenExpiresUnixMs"] = tokenExpiresUnixMs;
  o["signedIn"] = signedIn;
  o["displayName"] = displayName;
  json saveList = json::array();
  for (const auto& [name, s] : saves) {
    json e = MetaJson(s.meta);
    e["data"] = crypto::Base64Encode(s.data);
    saveList.push_back(std::move(e));
  }
  o["saves"] = std::move(saveList);
  json commitList = json::array();
  // A commit's name is the map's key, so it is written out beside the commit's own fields.
  for (const auto& [name, c] : commits)
    commitList.push_back({{"name", name},
                          {"requestId", c.requestId},
                          {"playedTimeMs", c.playedTimeMs},
                          {"description", c.description},
                          {"data", crypto::Base64Encode(c.data)}});
  o["commits"] = std::move(commitList);
  o["scores"] = scores;
  o["progress"] = progress;
  // With `replace`, bytes that are not valid UTF-8 become replacement characters; the default
  // handler would throw.
  return o.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<DeviceState> DeviceState::Read(std::string_view text, std::string& why) {
  json o = wz::json::Parse(text, &why, 4);
  if (o.is_discarded()) return std::nullopt;
  // Leaves a phrase such as "has no JSON object" in `why`, so that a caller can put the subject in
  // front.
  auto bad = [&why](const std::string& what) {
    why = "has " + what;
    return std::nullopt;
  };
  if (!o.is_object()) return bad("no JSON object");
  DeviceState s;
  auto signedIn = o.find("signedIn");
  if (signedIn != o.end()) {
    if (!signedIn->is_boolean()) return bad("a \"signedIn\" that is not true or false");
    s.signedIn = signedIn->get<bool>();
  }
  // 2^50 ms is about 35,000 years: beyond any real expiry, yet far from the limits of int64_t.
  if (!TextAt(o, "server", s.server, 2048) || !TextAt(o, "deviceId", s.deviceId, 64) ||
      !TextAt(o, "deviceSecret", s.deviceSecret, 128) || !TextAt(o, "token", s.token, 128) ||
      !TextAt(o, "displayName", s.displayName, 96) ||
      !WholeAt<int64_t>(o, "tokenExpiresUnixMs", s.tokenExpiresUnixMs, 0, int64_t(1) << 50))
    return bad("an account field of the wrong type or size");
  // An empty id, secret or token passes, since an absent key leaves it so; displayName has no such
  // exemption and goes to IsShownText even when empty.
  if ((!s.deviceId.empty() && !IsId(s.deviceId, 16, 64)) ||
      (!s.deviceSecret.empty() && !IsId(s.deviceSecret, 32, 128)) || (!s.token.empty() && !IsId(s.token, 20, 128)) ||
      !IsShownText(s.displayName, 96))
    return bad("a device id, secret, token or name that is not one");
  // The pointer leads into `o`. Null means the key is absent, and that section of the state then
  // stays as it was.
  auto list = [&o](const char* key) -> const json* {
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
  };
  if (const json* saves = list("saves")) {
    if (!saves->is_array() || saves->size() > kMaxSaves) return bad("\"saves\" that is not a short list");
    for (const json& e : *saves) {
      SaveData d;
      if (!e.is_object() || !TextAt(e, "name", d.meta.name, 100) || !IsSaveName(d.meta.name) ||
          !WholeAt<uint64_t>(e, "version", d.meta.version, 0, uint64_t(1) << 62) ||
          !WholeAt<int64_t>(e, "playedTimeMs", d.meta.playedTimeMs, 0, int64_t(1) << 50) ||
          !TextAt(e, "description", d.meta.description, 256) ||
          !WholeAt<int64_t>(e, "modifiedUnixMs", d.meta.modifiedUnixMs, 0, int64_t(1) << 50) || !DataAt(e, d.data))
        return bad("a saved game that cannot be read");
      // operator[] takes its copy of the name before the assignment moves `d` away. A name listed
      // twice keeps the later entry.
      s.saves[d.meta.name] = std::move(d);
    }
  }
  if (const json* commits = list("commits")) {
    if (!commits->is_array() || commits->size() > kMaxSaves) return bad("\"commits\" that is not a short list");
    for (const json& e : *commits) {
      PendingCommit c;
      std::string name;
      if (!e.is_object() || !TextAt(e, "name", name, 100) || !IsSaveName(name) ||
          !TextAt(e, "requestId", c.requestId, 64) || !IsId(c.requestId, 8, 64) ||
          !WholeAt<int64_t>(e, "playedTimeMs", c.playedTimeMs, 0, int64_t(1) << 50) ||
          !TextAt(e, "description", c.description, 256) || !DataAt(e, c.data))
        return bad("a commit that cannot be read");
      s.commits[name] = std::move(c);
    }
  }
  if (const json* scores = list("scores")) {
    if (!scores->is_object() || scores->size() > kMaxReports) return bad("\"scores\" that is not a short object");
    for (const auto& [id, v] : scores->items()) {
      auto n = wz::json::Whole<int64_t>(v);
      if (!IsId(id, 1, 64) || !n || *n < 0) return bad("a score that cannot be read");
      s.scores[id] = *n;
    }
  }
  if (const json* progress = list("progress")) {
    if (!progress->is_object() || progress->size() > kMaxReports)
      return bad("\"progress\" that is not a short object");
    for (const auto& [id, v] : progress->items()) {
      // is_number comes first because get<double> throws on a string, for instance. 0 and 100 are
      // both accepted; 100.5 is refused.
      if (!IsId(id, 1, 64) || !v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 ||
          v.get<double>() > 100)
        return bad("a progress that cannot be read");
      s.progress[id] = v.get<double>();
    }
  }
  return s;
}

}  // namespace wz::online

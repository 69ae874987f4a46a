/*
 * Builds the server's settings in layers: DefaultConfig gives the starting values, and
 * ApplyConfigText and ParseListen overwrite only what their text names. ApplyConfigText refuses
 * unknown keys before it changes a setting, then looks up, checks and writes one known key after
 * another. The helpers report a bad value by throwing through Wrong at once, so the settings
 * written before it in the same call stay written. ParseListen answers with false instead, which
 * ApplyConfigText turns into the same kind of exception.
 */
#include "config.h"

#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace wz::server {
namespace {

// Empty items are dropped, so "a,,b" gives a and b; spaces stay part of an item.
std::vector<std::string> SplitComma(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

[[noreturn]] void Wrong(const std::string& key, const std::string& what) {
  throw std::runtime_error("configuration: \"" + key + "\" " + what);
}

// A missing key leaves `out` as it was, which is how a default survives. The range is checked as a
// double before the cast, so `min` and `max` must themselves fit in T.
template <class T>
void Number(const nlohmann::json& j, const char* key, T& out, double min, double max) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (!it->is_number()) Wrong(key, "must be a number");
  double v = it->get<double>();
  if (!(v >= min && v <= max)) Wrong(key, "must be between " + std::to_string(min) + " and " + std::to_string(max));
  if constexpr (std::is_integral_v<T>) {
    // The library keeps a number written as 16.0 as a float, so it is refused for a whole-number
    // setting although its value is whole.
    if (!it->is_number_integer()) Wrong(key, "must be a whole number");
    out = static_cast<T>(it->get<int64_t>());
  } else {
    out = static_cast<T>(v);
  }
}

void Strings(const nlohmann::json& j, const char* key, std::vector<std::string>& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (!it->is_array()) Wrong(key, "must be an array of texts");
  // The file's list replaces the earlier one instead of adding to it, and [] empties it.
  out.clear();
  for (auto& e : *it) {
    if (!e.is_string() || e.get<std::string>().empty()) Wrong(key, "must be an array of texts");
    out.push_back(e.get<std::string>());
  }
}

// A key the server does not know is a mistake (a typo would otherwise leave
// the default in force without a word).
void OnlyKnown(const nlohmann::json& j, std::initializer_list<const char*> keys, const std::string& within) {
  for (auto& [key, value] : j.items()) {
    bool known = false;
    for (const char* k : keys) known = known || key == k;
    if (!known) Wrong(within + key, "is not a setting of wobble-server");
  }
}

// Both parts are optional: a file that gives only "burst" keeps the "perSecond" already in `out`.
void Limit(const nlohmann::json& j, const char* key, RateLimit& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (!it->is_object()) Wrong(key, "must be {\"perSecond\": N, \"burst\": N}");
  OnlyKnown(*it, {"perSecond", "burst"}, std::string("rateLimits.") + key + ".");
  Number(*it, "perSecond", out.perSecond, 0.001, 1e9);
  Number(*it, "burst", out.burst, 1, 1e9);
}

}  // namespace

Config DefaultConfig() {
  Config c;
#ifdef WOBBLE_LEADERBOARD_ID
  c.leaderboards = {WOBBLE_LEADERBOARD_ID};
#endif
#ifdef WOBBLE_ACHIEVEMENT_IDS
  c.achievements = SplitComma(WOBBLE_ACHIEVEMENT_IDS);
#endif
  return c;
}

// Splitting at the last colon keeps a bracketed IPv6 host whole: "[::1]:8480" gives "[::1]" and
// "8480", then the brackets go. An empty host keeps the address already set, and `config` is
// untouched until the port has passed.
bool ParseListen(Config& config, const std::string& text) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon), port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // Five digits at most, so stoul cannot overflow and throw; 99999 still gets through here and
  // fails the range check below.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long p = std::stoul(port);
  if (p > 65535) return false;
  if (!host.empty()) config.listenAddress = host;
  config.listenPort = uint16_t(p);
  return true;
}

void ApplyConfigText(Config& c, const std::string& text) {
  // The last flag allows comments in the file, unlike in request bodies.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false, true);
  if (j.is_discarded() || !j.is_object()) throw std::runtime_error("configuration: not a JSON object");
  // Each key read below must also stand in this list, or a file that uses it is refused.
  OnlyKnown(j,
            {"listen", "database", "dataDir", "sqliteSynchronousFull", "threads", "workers", "readWorkers",
             "databaseConnections", "maxConnections", "maxQueuedRequests", "idleTimeoutSeconds",
             "requestTimeoutSeconds", "stopSeconds", "trustedProxies", "sessionSeconds", "linkCodeSeconds",
             "sessionsPerDevice", "leaderboards", "achievements", "maxScore", "maxSaveBytes", "maxSavesPerAccount",
             "maxBodyBytes", "maxJsonDepth", "rateLimits", "remoteSettings"},
            "");
  if (auto it = j.find("listen"); it != j.end()) {
    if (!it->is_string() || !ParseListen(c, it->get<std::string>())) Wrong("listen", "must be \"ADDR:PORT\"");
  }
  if (auto it = j.find("database"); it != j.end()) {
    if (!it->is_string()) Wrong("database", "must be a text");
    c.database = it->get<std::string>();
  }
  if (auto it = j.find("dataDir"); it != j.end()) {
    if (!it->is_string()) Wrong("dataDir", "must be a text");
    c.dataDir = it->get<std::string>();
  }
  if (auto it = j.find("sqliteSynchronousFull"); it != j.end()) {
    if (!it->is_boolean()) Wrong("sqliteSynchronousFull", "must be true or false");
    c.sqliteSynchronousFull = it->get<bool>();
  }
  Number(j, "threads", c.threads, 1, 256);
  Number(j, "workers", c.workers, 1, 1024);
  Number(j, "readWorkers", c.readWorkers, 1, 1024);
  Number(j, "databaseConnections", c.databaseConnections, 1, 1024);
  Number(j, "maxConnections", c.maxConnections, 1, 1'000'000);
  Number(j, "maxQueuedRequests", c.maxQueuedRequests, 1, 1'000'000);
  Number(j, "idleTimeoutSeconds", c.idleTimeoutSeconds, 1, 3600);
  Number(j, "requestTimeoutSeconds", c.requestTimeoutSeconds, 1, 3600);
  Number(j, "stopSeconds", c.stopSeconds, 0, 3600);
  Strings(j, "trustedProxies", c.trustedProxies);
  Number(j, "sessionSeconds", c.sessionSeconds, 60, 365.0 * 24 * 3600);
  Number(j, "linkCodeSeconds", c.linkCodeSeconds, 30, 24 * 3600);
  Number(j, "sessionsPerDevice", c.sessionsPerDevice, 1, 100);
  Strings(j, "leaderboards", c.leaderboards);
  Strings(j, "achievements", c.achievements);
  // The bound lies below 2^53, about 9.007e15, so whole scores up to it are exact in the double
  // that Number compares.
  Number(j, "maxScore", c.maxScore, 1, 9.0e15);
  Number(j, "maxSaveBytes", c.maxSaveBytes, 1024, 64.0 * 1024 * 1024);
  Number(j, "maxSavesPerAccount", c.maxSavesPerAccount, 1, 1000);
  Number(j, "maxBodyBytes", c.maxBodyBytes, 1024, 1024.0 * 1024);
  Number(j, "maxJsonDepth", c.maxJsonDepth, 2, 64);
  if (auto it = j.find("rateLimits"); it != j.end()) {
    if (!it->is_object()) Wrong("rateLimits", "must be an object");
    OnlyKnown(*it, {"perAccount", "perAddress", "signInPerAddress"}, "rateLimits.");
    Limit(*it, "perAccount", c.perAccount);
    Limit(*it, "perAddress", c.perAddress);
    Limit(*it, "signInPerAddress", c.signInPerAddress);
  }
  if (auto it = j.find("remoteSettings"); it != j.end()) {
    if (!it->is_object()) Wrong("remoteSettings", "must be an object");
    // Collected apart and assigned at the end, so the file's object replaces the earlier one
    // whole.
    nlohmann::json rs = nlohmann::json::object();
    for (auto& [key, v] : it->items()) {
      if (key == "show_ads_helloween") {
        if (!v.is_boolean()) Wrong("remoteSettings.show_ads_helloween", "must be true or false");
      } else if (key == "time_ad_helloween") {
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 2147483647)
          Wrong("remoteSettings.time_ad_helloween", "must be a whole number of seconds");
      } else {
        Wrong("remoteSettings." + key, "is not a setting the game reads");
      }
      rs[key] = v;
    }
    c.remoteSettings = rs;
  }
}

}  // namespace wz::server

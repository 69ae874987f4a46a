/*
 * Fills a settings struct from a JSON text of sections and keys, starting from the defaults. One
 * table ties each section and key to a function that checks the value and stores it, and both
 * reading and comparing go through that table. A value that is refused costs only its own key: it
 * is logged and the default stays. Load reads the file and hands its text to Parse, while
 * Differences applies two texts key by key and lists where the results differ.
 */
#include "platform/stand_in_settings.h"

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/file_read.h"
#include "platform/json.h"
#include "platform/log.h"

namespace wz::local {
namespace {

using nlohmann::json;
namespace wzjson = wz::json;

// One key of the file: its place and how a value is taken. `take` returns
// the empty text when the value was taken, else what it should have been.
struct Key {
  // Several keys share a section, so a key is identified by section and name together: "maxBytes"
  // stands under both "remoteSettings" and "web".
  const char* section;
  const char* name;
  std::function<std::string(StandInSettings&, const json&)> take;
};

// Writes `out` only once the value has passed, which is what lets a refused key keep its default.
// Both limits are allowed values: a fill rate of 0 or 1 is taken, 1.01 is not.
std::string Number(double& out, const json& v, double min, double max) {
  if (!v.is_number()) return "a number";
  double d = v.get<double>();
  if (d < min || d > max) return fmt::format("a number from {} to {}", min, max);
  out = d;
  return "";
}

std::string Integer(long long& out, const json& v, long long min, long long max) {
  // Goes by how the number is written: 5 passes, but 5.0 is stored as a floating-point number and
  // is refused.
  if (!v.is_number_integer()) return "a whole number";
  // A number that gives no long long is reported like one outside the limits.
  std::optional<long long> n = wzjson::Whole<long long>(v);
  if (!n || *n < min || *n > max) return fmt::format("a whole number from {} to {}", min, max);
  out = *n;
  return "";
}

std::string Flag(bool& out, const json& v) {
  // No conversion is made: 1 or "true" in quotes is refused.
  if (!v.is_boolean()) return "true or false";
  out = v.get<bool>();
  return "";
}

std::string Text(std::string& out, const json& v) {
  if (!v.is_string()) return "a text";
  out = v.get<std::string>();
  return "";
}

std::string TextList(std::vector<std::string>& out, const json& v) {
  if (!v.is_array()) return "a list of texts";
  // Collected apart from `out`, so a wrong element late in the list can't leave half of it in the
  // settings.
  std::vector<std::string> list;
  for (const json& e : v) {
    if (!e.is_string()) return "a list of texts";
    list.push_back(e.get<std::string>());
  }
  out = std::move(list);
  return "";
}

std::string OutcomeOf(Outcome& out, const json& v) {
  // A value that is not a string simply compares unequal, so it ends in the last branch without a
  // type check.
  if (v == "success")
    out = Outcome::Success;
  else if (v == "fail")
    out = Outcome::Fail;
  else
    return "\"success\" or \"fail\"";
  return "";
}

std::string SignInOf(SignInAnswer& out, const json& v) {
  if (v == "success")
    out = SignInAnswer::Success;
  else if (v == "cancelled")
    out = SignInAnswer::Cancelled;
  else if (v == "error")
    out = SignInAnswer::Error;
  else
    return "\"success\", \"cancelled\" or \"error\"";
  return "";
}

// A value as a log line shows it: its JSON text, cut short.
std::string Shown(const json& v) {
  // With `replace`, bytes that are not valid UTF-8 become a replacement character; the default
  // handler would throw while a warning is being written.
  std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
  // 57 bytes and the three dots make 60, the same limit as for a text shown whole.
  return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

constexpr double kLongest = 24 * 3600;  // seconds: a day is more than any case needs
// The LL suffix makes the shift happen in long long; 2147483648 does not fit a 32-bit int.
constexpr long long kLargest = 1LL << 31;

// The table is built on the first call and lives until the program ends, so the pointers FindKey
// hands out stay valid. A new setting needs one row here; Parse and Differences then handle it
// without further change.
const std::vector<Key>& Keys() {
  using S = StandInSettings;
  static const std::vector<Key> keys = {
      {"device", "model", [](S& s, const json& v) { return Text(s.device.model, v); }},
      {"device", "os", [](S& s, const json& v) { return Text(s.device.operatingSystem, v); }},
      {"ads", "loadSeconds", [](S& s, const json& v) { return Number(s.ads.loadSeconds, v, 0, kLongest); }},
      {"ads", "fillRate", [](S& s, const json& v) { return Number(s.ads.fillRate, v, 0, 1); }},
      {"ads", "failLoad", [](S& s, const json& v) { return Flag(s.ads.failLoad, v); }},
      {"ads", "failShow", [](S& s, const json& v) { return Flag(s.ads.failShow, v); }},
      {"ads", "closeButtonSeconds",
       [](S& s, const json& v) { return Number(s.ads.closeButtonSeconds, v, 0, kLongest); }},
      {"ads", "videoSeconds", [](S& s, const json& v) { return Number(s.ads.videoSeconds, v, 0, kLongest); }},
      {"ads", "headlessCloseSeconds",
       [](S& s, const json& v) { return Number(s.ads.headlessCloseSeconds, v, 0, kLongest); }},
      {"remoteSettings", "url", [](S& s, const json& v) { return Text(s.remoteSettings.url, v); }},
      {"remoteSettings", "probeUrl", [](S& s, const json& v) { return Text(s.remoteSettings.probeUrl, v); }},
      {"remoteSettings", "probeTimeoutSeconds",
       [](S& s, const json& v) { return Number(s.remoteSettings.probeTimeoutSeconds, v, 0.05, 10); }},
      {"remoteSettings", "fetchTimeoutSeconds",
       [](S& s, const json& v) { return Number(s.remoteSettings.fetchTimeoutSeconds, v, 0.05, 600); }},
      {"remoteSettings", "start", [](S& s, const json& v) { return OutcomeOf(s.remoteSettings.start, v); }},
      {"remoteSettings", "maxBytes",
       [](S& s, const json& v) { return Integer(s.remoteSettings.maxBytes, v, 1, kLargest); }},
      {"store", "purchase", [](S& s, const json& v) { return OutcomeOf(s.store.purchase, v); }},
      {"store", "answerSeconds",
       [](S& s, const json& v) { return Number(s.store.answerSeconds, v, 0, kLongest); }},
      {"host", "showShopButton", [](S& s, const json& v) { return Flag(s.host.showShopButton, v); }},
      {"host", "shortcut", [](S& s, const json& v) { return OutcomeOf(s.host.shortcut, v); }},
      {"host", "currencyPictureUrl", [](S& s, const json& v) { return Text(s.host.currencyPictureUrl, v); }},
      {"web", "timeoutSeconds",
       [](S& s, const json& v) { return Number(s.web.timeoutSeconds, v, 0.05, 600); }},
      {"web", "maxBytes", [](S& s, const json& v) { return Integer(s.web.maxBytes, v, 1, kLargest); }},
      {"android", "installedPackages",
       [](S& s, const json& v) { return TextList(s.android.installedPackages, v); }},
      {"android", "servicesStatus",
       [](S& s, const json& v) {
         // Integer writes a long long, so the number goes through a local; the limits of -1000 and
         // 1000 make the narrowing to int lossless.
         long long n = 0;
         std::string wrong = Integer(n, v, -1000, 1000);
         if (wrong.empty()) s.android.servicesStatus = int(n);
         return wrong;
       }},
      {"gamesServices", "cloudDir", [](S& s, const json& v) { return Text(s.gamesServices.cloudDir, v); }},
      {"gamesServices", "account",
       [](S& s, const json& v) {
         // Only the empty string is caught here. A value of another type falls through to Text,
         // which answers "a text".
         if (v.is_string() && v.get<std::string>().empty()) return std::string("a name that is not empty");
         return Text(s.gamesServices.account, v);
       }},
      {"gamesServices", "photoUrl", [](S& s, const json& v) { return Text(s.gamesServices.photoUrl, v); }},
      {"gamesServices", "signIn", [](S& s, const json& v) { return SignInOf(s.gamesServices.signIn, v); }},
      {"gamesServices", "interactiveSignIn",
       [](S& s, const json& v) { return SignInOf(s.gamesServices.interactiveSignIn, v); }},
      {"gamesServices", "networkLoss",
       [](S& s, const json& v) { return Flag(s.gamesServices.networkLoss, v); }},
      {"gamesServices", "latencySeconds",
       [](S& s, const json& v) { return Number(s.gamesServices.latencySeconds, v, 0, 60); }},
  };
  return keys;
}

// Returns null for an unknown pair. The search is linear and compares text, not pointers, since
// the names in the table are C strings.
const Key* FindKey(const std::string& section, const std::string& name) {
  for (const Key& k : Keys())
    if (section == k.section && name == k.name) return &k;
  return nullptr;
}

// Lets Parse tell an unknown section, warned about once and skipped whole, from an unknown key
// inside a known one.
bool KnownSection(const std::string& section) {
  for (const Key& k : Keys())
    if (section == k.section) return true;
  return false;
}

}  // namespace

// Does not fail as a whole: a text that is no JSON object gives the defaults, and below that level
// each problem skips just its section or key. `origin` serves only to name the source in the log.
StandInSettings StandInSettings::Parse(const std::string& text, const std::string& origin) {
  StandInSettings s;
  std::string why;
  json root = wzjson::Parse(text, &why);
  // A discarded root means the text did not parse, and `why` then holds the reason. A text such as
  // [1, 2] does parse but has no sections to walk.
  if (root.is_discarded() || !root.is_object()) {
    log::Warning("Stand-in settings {}: {}; every stand-in keeps its defaults", origin,
                 root.is_discarded() ? "the text " + why : "not a JSON object");
    return s;
  }
  for (auto& [section, body] : root.items()) {
    if (!KnownSection(section)) {
      log::Warning("Stand-in settings {}: unknown section \"{}\" ignored", origin, section);
      continue;
    }
    if (!body.is_object()) {
      log::Warning("Stand-in settings {}: \"{}\" should be an object; ignored", origin, section);
      continue;
    }
    for (auto& [name, value] : body.items()) {
      const Key* key = FindKey(section, name);
      if (!key) {
        log::Warning("Stand-in settings {}: unknown key \"{}.{}\" ignored", origin, section, name);
        continue;
      }
      // The answer is empty when the value was stored. Otherwise it names what was expected and
      // completes the warning's sentence.
      if (std::string wanted = key->take(s, value); !wanted.empty())
        log::Warning("Stand-in settings {}: \"{}.{}\" should be {}, not {}; the default stays", origin,
                     section, name, wanted, Shown(value));
    }
  }
  return s;
}

// A missing file is silent unless it is required. Other read failures are logged as errors even
// for an optional file, and the defaults are returned in each of these cases.
StandInSettings StandInSettings::Load(const std::string& path, bool required) {
  FileRead file = ReadFileAtMost(path, kMaxBytes);
  if (file.status == FileRead::Status::Missing && !required) return {};
  if (!file.ok()) {
    log::Error("Stand-in settings {} {}; every stand-in keeps its defaults", path, file.why);
    return {};
  }
  log::Info("Stand-in settings from {}", path);
  return Parse(file.bytes, path);
}

// Walks the table, not the texts, so the lines come out in table order and unknown sections or
// keys are not reported. If only the first text sets ads.fillRate, to 0.5, and that is not the
// default, the line reads "ads.fillRate: 0.5 in A, the default in B".
std::vector<std::string> StandInSettings::Differences(const std::string& first, const std::string& second,
                                                      const std::string& firstName,
                                                      const std::string& secondName) {
  auto objectOf = [](const std::string& text) {
    json root = wzjson::Parse(text);
    // A text that is broken or not an object counts as empty, so each of its keys stands at the
    // default.
    return root.is_object() ? root : json::object();
  };
  const json a = objectOf(first), b = objectOf(second);
  // A key's value in a text when the key takes it (into `s`), else none.
  auto taken = [](const json& root, const Key& key, StandInSettings& s) -> const json* {
    auto section = root.find(key.section);
    if (section == root.end() || !section->is_object()) return nullptr;
    auto value = section->find(key.name);
    // A refused value counts as absent, matching Parse, which would leave the default in place.
    if (value == section->end() || !key.take(s, *value).empty()) return nullptr;
    return &*value;
  };
  auto shown = [](const json* v) { return v ? Shown(*v) : std::string("the default"); };
  std::vector<std::string> out;
  for (const Key& key : Keys()) {
    // Each key alone over the defaults: a value equal to the default is no difference.
    StandInSettings sa, sb;
    const json* va = taken(a, key, sa);
    const json* vb = taken(b, key, sb);
    if (sa == sb) continue;
    out.push_back(fmt::format("{}.{}: {} in {}, {} in {}", key.section, key.name, shown(va), firstName,
                              shown(vb), secondName));
  }
  return out;
}

}  // namespace wz::local

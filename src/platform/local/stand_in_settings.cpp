#include "platform/local/stand_in_settings.h"

#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace wz::local {
namespace {

using nlohmann::json;

// One key of the file: its place and how a value is taken. `take` returns
// the empty text when the value was taken, else what it should have been.
struct Key {
  const char* section;
  const char* name;
  // Must leave the settings untouched when it refuses a value, since the warning in Parse tells
  // the user that the default stays.
  std::function<std::string(StandInSettings&, const json&)> take;
};

// Both ends of the range are allowed, and whole numbers are taken too: for fillRate, 0, 0.5 and 1
// all pass, while 1.5 is refused.
std::string Number(double& out, const json& v, double min, double max) {
  if (!v.is_number()) return "a number";
  double d = v.get<double>();
  if (d < min || d > max) return fmt::format("a number from {} to {}", min, max);
  out = d;
  return "";
}

// The JSON library keeps 3 and 3.0 as different kinds of number, so 3.0 is refused here even
// though its value is whole.
std::string Integer(long long& out, const json& v, long long min, long long max) {
  if (!v.is_number_integer()) return "a whole number";
  long long n = v.get<long long>();
  if (n < min || n > max) return fmt::format("a whole number from {} to {}", min, max);
  out = n;
  return "";
}

std::string Flag(bool& out, const json& v) {
  if (!v.is_boolean()) return "true or false";
  out = v.get<bool>();
  return "";
}

std::string Text(std::string& out, const json& v) {
  if (!v.is_string()) return "a text";
  out = v.get<std::string>();
  return "";
}

// The list is gathered aside and moved over at the end, so a wrong entry halfway leaves the old
// list whole. An empty array is taken and clears the list.
std::string TextList(std::vector<std::string>& out, const json& v) {
  if (!v.is_array()) return "a list of texts";
  std::vector<std::string> list;
  for (const json& e : v) {
    if (!e.is_string()) return "a list of texts";
    list.push_back(e.get<std::string>());
  }
  out = std::move(list);
  return "";
}

// A value that is not a string compares unequal to both words and so ends in the refusal; the
// match is exact, so "Success" is refused too.
std::string OutcomeOf(Outcome& out, const json& v) {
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

constexpr double kLongest = 24 * 3600;  // seconds: a day is more than any case needs
// 2147483648, one more than a 32-bit int can hold, so the byte limits need a wider type.
constexpr long long kLargest = 1LL << 31;

// The table is built once, on the first call, and later calls share it. Section and name together
// should be unique, because FindKey stops at the first match.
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
         // Integer writes a long long and the field takes an int, so the value passes through a
         // local; the range of -1000 to 1000 makes the narrowing lose nothing.
         long long n = 0;
         std::string wrong = Integer(n, v, -1000, 1000);
         if (wrong.empty()) s.android.servicesStatus = int(n);
         return wrong;
       }},
      {"gamesServices", "cloudDir", [](S& s, const json& v) { return Text(s.gamesServices.cloudDir, v); }},
      {"gamesServices", "account",
       [](S& s, const json& v) {
         // Only the empty string is handled here; a value of another type goes on to Text, which
         // refuses it with its own wording.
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

// Null when the pair is not in the table. The result points into the static table, so it stays
// valid after the call.
const Key* FindKey(const std::string& section, const std::string& name) {
  for (const Key& k : Keys())
    if (section == k.section && name == k.name) return &k;
  return nullptr;
}

// There is no separate list of sections: one is known as soon as a key in the table names it. This
// lets Parse warn once about a misspelt section instead of once for each key inside it.
bool KnownSection(const std::string& section) {
  for (const Key& k : Keys())
    if (section == k.section) return true;
  return false;
}

}  // namespace

StandInSettings StandInSettings::Parse(const std::string& text, const std::string& origin) {
  StandInSettings s;
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next check
  // catches. An empty text ends there as well.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    log::Warning("Stand-in settings {}: not a JSON object; every stand-in keeps its defaults", origin);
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
      // Each key stands alone: with "fillRate" at 1.5 and "failLoad" at true in "ads", the first
      // gives a warning and keeps its default, and the second is still applied.
      if (std::string wanted = key->take(s, value); !wanted.empty())
        log::Warning("Stand-in settings {}: \"{}.{}\" should be {}, not {}; the default stays", origin,
                     section, name, wanted, value.dump());
    }
  }
  return s;
}

// A file that cannot be opened gives the defaults, with an error in the log only when it is
// `required`; an optional one is passed over silently.
StandInSettings StandInSettings::Load(const std::string& path, bool required) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (required) log::Error("Stand-in settings {}: cannot be read; every stand-in keeps its defaults", path);
    return {};
  }
  std::stringstream text;
  text << in.rdbuf();
  log::Info("Stand-in settings from {}", path);
  return Parse(text.str(), path);
}

}  // namespace wz::local

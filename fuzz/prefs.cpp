// The preference store's file (prefs.json in the data folder), loaded as the
// engine loads it at start and read by the game's own keys. A store the game
// saves must load back with every text and every finite number it held.
#include <cmath>
#include <map>
#include <variant>

#include "platform/json.h"
#include "platform/prefs.h"
#include "support/fuzz_support.h"

namespace {

using Value = std::variant<float, std::string>;

// What the store holds under `key`, through its public reads.
std::optional<Value> Held(const std::string& key) {
  if (!wz::prefs::HasKey(key)) return std::nullopt;
  const float f = wz::prefs::GetFloat(key, NAN);
  if (!std::isnan(f)) return f;
  return wz::prefs::GetString(key, "");
}

// The keys of the file as a plain reading of it lists them.
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  const auto j = wz::json::Parse(text);
  if (j.is_object())
    for (auto& [key, value] : j.items()) keys.push_back(key);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int quiet = (fuzz::QuietLog(), 0);
  (void)quiet;
  static const std::string path = fuzz::Scratch() + "/prefs.json";
  const std::string text = fuzz::Text(data, size);
  fuzz::WriteFile(path, text);
  wz::prefs::Reset();
  wz::prefs::Load(path, true);

  // The game's own reads: the language and the two volumes.
  (void)wz::prefs::GetString("saved_lang", "");
  (void)wz::prefs::GetFloat("musicVolume", 0.25f);
  (void)wz::prefs::GetFloat("soundVolume", 0.5f);

  std::map<std::string, Value> before;
  for (const std::string& key : KeysOf(text))
    if (auto v = Held(key)) before[key] = *v;
  // A save writes what the store holds; loading it gives the same store.
  wz::prefs::Save();
  wz::prefs::Load(path, true);
  for (const auto& [key, value] : before) {
    const float* f = std::get_if<float>(&value);
    if (f && !std::isfinite(*f)) continue;  // JSON has no infinity
    fuzz::Check(Held(key) == value, "preference \"" + key + "\" reads back otherwise after a save");
  }
  return 0;
}

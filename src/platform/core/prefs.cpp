/*
 * Keeps named float and string settings in memory and exchanges them with one JSON file. Load
 * replaces the whole set and fixes the path and write permission that Save uses later. Setters and
 * deletions touch memory only, so they are lost unless Save follows.
 */
#include "platform/prefs.h"

#include <map>
#include <variant>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/json.h"
#include "platform/log.h"

namespace wz::prefs {
namespace {

using Value = std::variant<float, std::string>;

// The file holds a few settings in a few hundred bytes.
constexpr size_t kMaxFileBytes = 256 * 1024;

// Main thread only, so plain globals.
struct Store {
  std::map<std::string, Value> values;
  std::string path;
  bool writable = true;
};

Store& S() {
  static Store store;
  return store;
}

}  // namespace

void Load(const std::string& path, bool writable) {
  Store& s = S();
  s.values.clear();
  s.path = path;
  s.writable = writable;
  if (path.empty()) return;  // no data folder: nothing was ever saved

  FileRead file = ReadFileAtMost(path, kMaxFileBytes);
  if (file.status == FileRead::Status::Missing) return;  // first run: nothing saved yet
  std::string why = file.why;
  // A fresh json::Json keeps floats as 32-bit, so 0.8 reads back as 0.8f.
  json::Json j = file.ok() ? json::Parse<json::Json>(file.bytes, &why) : json::Json(json::Json::value_t::discarded);
  if (!j.is_discarded() && !j.is_object()) why = "is not a JSON object";
  if (j.is_discarded() || !j.is_object()) {
    log::Warning("Preferences file {} is damaged ({}); using defaults", path, why);
    return;
  }
  for (auto& [key, value] : j.items()) {
    // Integers become floats too. Other kinds, such as booleans and arrays, are skipped, and the
    // next Save leaves them out of the file.
    if (value.is_number()) s.values[key] = value.get<float>();
    else if (value.is_string()) s.values[key] = value.get<std::string>();
  }
}

float GetFloat(const std::string& key, float defaultValue) {
  auto& values = S().values;
  auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  const float* f = std::get_if<float>(&it->second);
  // A key that holds a string gives the default; nothing is converted.
  return f ? *f : defaultValue;
}

std::string GetString(const std::string& key, const std::string& defaultValue) {
  auto& values = S().values;
  auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  const std::string* str = std::get_if<std::string>(&it->second);
  return str ? *str : defaultValue;
}

// True for either type, so GetFloat may still return its default for a key found here.
bool HasKey(const std::string& key) { return S().values.count(key) > 0; }

void SetFloat(const std::string& key, float value) { S().values[key] = value; }

void SetString(const std::string& key, const std::string& value) { S().values[key] = value; }

void DeleteKey(const std::string& key) { S().values.erase(key); }

void Save() {
  Store& s = S();
  if (!s.writable) return;
  if (s.path.empty()) {
    log::Warning("Preferences not saved: no preferences file was loaded");
    return;
  }
  json::Json j = json::Json::object();
  for (auto& [key, value] : s.values) {
    if (auto* f = std::get_if<float>(&value)) j[key] = *f;
    else j[key] = std::get<std::string>(value);
  }
  std::string text;
  try {
    // Throws on a string that is not valid UTF-8; caught before the write, so the existing file
    // stays as it was.
    text = j.dump(2);
  } catch (const std::exception& e) {
    log::Warning("Preferences not saved to {}: {}", s.path, e.what());
    return;
  }
  if (!WriteFileAtomically(s.path, text)) log::Warning("Preferences could not be saved to {}", s.path);
}

// With the path empty, Save only warns until Load names a file again.
void Reset() {
  Store& s = S();
  s.values.clear();
  s.path.clear();
  s.writable = true;
}

}  // namespace wz::prefs

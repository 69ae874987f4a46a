#pragma once
// The preference store: floats and texts by key, kept in memory and written
// to "<dataDir>/prefs.json" on an explicit Save. A damaged file gives the
// defaults and one warning line.
#include <string>

namespace wz::prefs {

// Called by the engine at start. Not writable: Save keeps the values in memory
// only (the data folder cannot take files).
void Load(const std::string& path, bool writable = true);
float GetFloat(const std::string& key, float defaultValue);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
bool HasKey(const std::string& key);
void SetFloat(const std::string& key, float value);
void SetString(const std::string& key, const std::string& value);
void DeleteKey(const std::string& key);
void Save();
void Reset();  // tests: forget everything in memory

}  // namespace wz::prefs

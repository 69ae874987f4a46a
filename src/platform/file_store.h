#pragma once
// Password-protected key-value files "<dataDir>/<name>.dat".
// Each file holds a table of texts by key, encrypted with AES-256-GCM under a
// key stretched from the password with PBKDF2 and a per-file random salt, so
// a wrong password or a damaged file fails to load instead of giving garbage.
// A save writes a temporary file, flushes it to disk and renames it over the
// old one: a crash never leaves a half-written save.
#include <map>
#include <string>

namespace wz {

class FileStore {
 public:
  explicit FileStore(std::string name);
  const std::string& name() const { return name_; }
  std::string path() const;  // in the engine's data folder

  void Add(const std::string& key, const std::string& value);
  std::string GetText(const std::string& key) const;  // empty when absent
  bool Has(const std::string& key) const;
  const std::map<std::string, std::string>& entries() const { return entries_; }

  // Replaces the whole file. Returns false on any write failure.
  bool Save(const std::string& password);
  // Returns false for a missing file, a wrong password or a damaged file.
  bool Load(const std::string& password);

  // Same, with an explicit folder (tools and tests).
  static std::string PathIn(const std::string& dir, const std::string& name);
  bool SaveTo(const std::string& filePath, const std::string& password);
  bool LoadFrom(const std::string& filePath, const std::string& password);

 private:
  std::string name_;
  std::map<std::string, std::string> entries_;
};

}  // namespace wz

#pragma once
// The one entry ("json") that each storage keeps in its file of the file store.
#include <optional>
#include <string>

#include "platform/file_store.h"

namespace store_entry {

// The stored text, or none when the file is missing or cannot be opened
// with the password.
inline std::optional<std::string> Load(const std::string& fileName, const std::string& secret) {
  wz::FileStore file(fileName);
  if (!file.Load(secret)) return std::nullopt;
  return file.GetText("json");
}

// A storage's file: its one "json" entry holding the record's text.
inline wz::FileStore Entry(const std::string& fileName, const std::string& text) {
  wz::FileStore file(fileName);
  file.Add("json", text);
  return file;
}

// Replaces the whole file; a failed save is ignored by the storages, which
// keep their record in memory and write it again at the next save.
inline bool Save(const std::string& fileName, const std::string& secret, const std::string& text) {
  return Entry(fileName, text).Save(secret);
}

// The same file written into `dir` at once by the caller (a job on the file
// store's writer thread).
inline bool SaveIn(const std::string& dir, const std::string& fileName, const std::string& secret,
                   const std::string& text) {
  return Entry(fileName, text).SaveTo(wz::FileStore::PathIn(dir, fileName), secret);
}

}  // namespace store_entry

#pragma once
// Password-protected key-value files "<dataDir>/<name>.dat".
// Each file holds a table of texts by key, encrypted with AES-256-GCM under a
// key stretched from the password with PBKDF2 and a per-file random salt, so
// a wrong password or a damaged file fails to load instead of giving garbage.
// A save writes a temporary file, flushes it to disk and renames it over the
// old one: a crash never leaves a half-written save. While an engine runs,
// that disk work is done by a writer thread of its own, in the order the
// saves were asked for (see Save).
#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace wz {

class Executor;

class FileStore {
 public:
  // A save file holds a few kilobytes; a file bigger than this is no save
  // and is not read.
  static constexpr size_t kMaxFileBytes = size_t(1) << 20;

  explicit FileStore(std::string name);
  const std::string& name() const { return name_; }
  std::string path() const;  // in the engine's data folder

  void Add(const std::string& key, const std::string& value);
  std::string GetText(const std::string& key) const;  // empty when absent
  bool Has(const std::string& key) const;
  const std::map<std::string, std::string>& entries() const { return entries_; }

  // Replaces the whole file, written by the writer thread after every save
  // asked for before it (a failure is logged there). False only when the
  // data folder takes no files, which the engine said once at start.
  bool Save(const std::string& password);
  // Returns false for a missing file, a wrong password or a damaged file.
  // Saves still being written are waited for first.
  bool Load(const std::string& password);

  // Runs `job` on the writer thread after every save asked for so far: work
  // that writes several files as one change calls SaveTo in it. Without an
  // engine it runs at once.
  static void RunAfterSaves(std::function<void()> job);
  // Returns once every save asked for so far is on disk, or failed and said so.
  static void WaitForSaves();
  // Stretches the keys of the files in `dir` under `password` on lanes of
  // `executor` (threads of their own: nothing when it has none), so that the
  // loads at start find them ready: each key takes milliseconds (20 000
  // rounds of PBKDF2), and a start loads several files in its first frame. A
  // load whose key is still being stretched waits for it.
  static void PrepareKeys(const std::string& dir, const std::string& password, Executor& executor);
  // Waits for the lanes of PrepareKeys. Called before the program's end:
  // a lane still stretching when the crypto library cleans up at exit
  // would leave its per-thread state behind.
  static void FinishPreparingKeys();
  // How many keys this process has stretched (each password and salt once).
  static size_t KeysStretched();
  // Runs `action` on the main thread once every save asked for so far is on
  // disk: at once when nothing is being written, else at the start of the
  // first frame after, in the order asked. Headless runs wait for the disk
  // instead, so that what their frames do never depends on its speed.
  static void WhenSaved(std::function<void()> action);

  // Same, with an explicit folder, written by the caller at once (tools,
  // tests and RunAfterSaves jobs).
  static std::string PathIn(const std::string& dir, const std::string& name);
  bool SaveTo(const std::string& filePath, const std::string& password);
  bool LoadFrom(const std::string& filePath, const std::string& password);

 private:
  std::string name_;
  std::map<std::string, std::string> entries_;
};

}  // namespace wz

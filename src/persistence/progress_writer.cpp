#include "persistence/progress_writer.h"

#include <filesystem>
#include <utility>

#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/store_entry.h"
#include "platform/engine.h"
#include "platform/file_store.h"
#include "platform/log.h"

namespace {

using Texts = std::map<std::string, std::string>;  // file name -> its text

bool IsProgressFile(const std::string& name) {
  return name == PlayerStatsStorage::FILE_NAME || name == GameFieldStorage::FILE_NAME ||
         name == InventoryStorage::FILE_NAME;
}

// The rest runs on the writer thread.

bool WriteFiles(const std::string& dir, const std::string& secret, const Texts& texts) {
  bool all = true;
  for (const auto& [name, text] : texts) all = store_entry::SaveIn(dir, name, secret, text) && all;
  return all;
}

void RemoveJournal(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove(wz::FileStore::PathIn(dir, ProgressWriter::JOURNAL_FILE_NAME), ec);
}

// The journal first when more than one file changes, then each file. Once
// every file is written no journal is left, not even an older one whose own
// rewrite failed here; after a failed write the journal stays as the newest
// whole set. A journal that cannot be written (a full disk) stops the change
// before any of its files: written one by one without it, a write failing
// between two of them would leave a merge paid and its pair still in the
// field. False when a write failed.
bool WriteAsOne(const std::string& dir, const std::string& secret, const Texts& texts) {
  if (texts.size() > 1) {
    wz::FileStore journal(ProgressWriter::JOURNAL_FILE_NAME);
    for (const auto& [name, text] : texts) journal.Add(name, text);
    if (!journal.SaveTo(wz::FileStore::PathIn(dir, ProgressWriter::JOURNAL_FILE_NAME), secret)) return false;
  }
  if (!WriteFiles(dir, secret, texts)) return false;
  RemoveJournal(dir);
  return true;
}

}  // namespace

void ProgressWriter::Recover(const std::string& secret) {
  secret_ = secret;
  written_.clear();
  unwritten_ = std::make_shared<Unwritten>();
  wz::FileStore journal(JOURNAL_FILE_NAME);
  const std::string journalPath = journal.path();
  wz::FileStore::WaitForSaves();
  std::error_code ec;
  if (!std::filesystem::exists(journalPath, ec)) return;
  // The journal is only ever complete (it is written atomically), so one that
  // cannot be read is none of ours and is dropped.
  if (!journal.Load(secret_)) {
    wz::log::Warning("An unreadable save journal was removed");
    std::filesystem::remove(journalPath, ec);
    return;
  }
  Texts texts;
  for (const auto& [name, text] : journal.entries())
    if (IsProgressFile(name)) texts.emplace(name, text);
  // A write that fails leaves the journal for the next start.
  wz::FileStore::RunAfterSaves([dir = wz::Engine::Get().dataDir(), secret = secret_, texts = std::move(texts)] {
    if (WriteFiles(dir, secret, texts)) RemoveJournal(dir);
  });
  wz::log::Warning("A save cut short by the app's end was finished");
}

void ProgressWriter::Write() {
  if (open_ > 0) {
    waiting_ = true;
    return;
  }
  waiting_ = false;
  Texts changed;
  auto consider = [&](const std::string& name, std::string text) {
    auto it = written_.find(name);
    if (it != written_.end() && it->second == text) return;
    written_[name] = text;
    changed.emplace(name, std::move(text));
  };
  consider(PlayerStatsStorage::FILE_NAME, stats_.GetJson());
  consider(GameFieldStorage::FILE_NAME, field_.GetJson());
  consider(InventoryStorage::FILE_NAME, collection_.GetJson());
  if (!wz::Engine::Get().canSave()) return;  // said once at start

  // After a failed write (a full disk) its texts go again with every later
  // save, through the journal, until one succeeds throughout. Nothing new
  // and nothing left over costs the writer nothing.
  wz::FileStore::RunAfterSaves([dir = wz::Engine::Get().dataDir(), secret = secret_, unwritten = unwritten_,
                                changed = std::move(changed)]() mutable {
    if (changed.empty() && unwritten->texts.empty()) return;
    Texts texts = std::move(unwritten->texts);
    for (auto& [name, text] : changed) texts[name] = std::move(text);
    if (!WriteAsOne(dir, secret, texts)) unwritten->texts = std::move(texts);
  });
}

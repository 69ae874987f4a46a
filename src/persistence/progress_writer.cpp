#include "persistence/progress_writer.h"

#include <filesystem>
#include <vector>

#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/store_entry.h"
#include "platform/file_store.h"
#include "platform/log.h"

namespace {

bool IsProgressFile(const std::string& name) {
  return name == PlayerStatsStorage::FILE_NAME || name == GameFieldStorage::FILE_NAME ||
         name == InventoryStorage::FILE_NAME;
}

void RemoveJournal() {
  std::error_code ec;
  std::filesystem::remove(wz::FileStore(ProgressWriter::JOURNAL_FILE_NAME).path(), ec);
}

}  // namespace

void ProgressWriter::Recover(const std::string& secret) {
  secret_ = secret;
  written_.clear();
  wz::FileStore journal(JOURNAL_FILE_NAME);
  std::error_code ec;
  if (!std::filesystem::exists(journal.path(), ec)) return;
  // The journal is only ever complete (it is written atomically), so one that
  // cannot be read is none of ours and is dropped.
  if (journal.Load(secret_)) {
    for (const auto& [name, text] : journal.entries())
      if (IsProgressFile(name)) store_entry::Save(name, secret_, text);
    wz::log::Warning("A save cut short by the app's end was finished");
  } else {
    wz::log::Warning("An unreadable save journal was removed");
  }
  RemoveJournal();
}

void ProgressWriter::Write() {
  if (open_ > 0) {
    waiting_ = true;
    return;
  }
  waiting_ = false;
  std::vector<std::pair<const std::string*, std::string>> changed;
  auto consider = [&](const std::string& name, std::string text) {
    auto it = written_.find(name);
    if (unsure_ || it == written_.end() || it->second != text) changed.emplace_back(&name, std::move(text));
  };
  consider(PlayerStatsStorage::FILE_NAME, stats_.GetJson());
  consider(GameFieldStorage::FILE_NAME, field_.GetJson());
  consider(InventoryStorage::FILE_NAME, collection_.GetJson());
  if (changed.empty()) return;

  bool journaled = false;
  if (changed.size() > 1) {
    wz::FileStore journal(JOURNAL_FILE_NAME);
    for (const auto& [name, text] : changed) journal.Add(*name, text);
    journaled = journal.Save(secret_);
  }
  bool all = true;
  for (const auto& [name, text] : changed) {
    if (store_entry::Save(*name, secret_, text))
      written_[*name] = text;
    else
      all = false;
  }
  // After a failed write (a full disk) the journal stays as the newest whole
  // set, and every later save goes through it until one succeeds throughout.
  unsure_ = !all;
  if (journaled && all) RemoveJournal();
}

/*
 * Gathers one report per file of the data folder and then prints them all, as lines of text or as
 * one JSON document. The run first settles the list of names, then opens each file with the
 * password, and hands the finished reports to one of the two printers. Both printers work out the
 * pending save from those same reports, so the two formats agree on what the next start will do.
 */
#include "persistence/save_inspector.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/progress_writer.h"
#include "platform/data_folder.h"
#include "platform/file_store.h"
#include "platform/json.h"

namespace fs = std::filesystem;

namespace {

// Missing is also the state when the file system cannot tell whether the file exists; Unreadable
// means it exists but did not load.
enum class State { Missing, Ok, Unreadable };

struct FileReport {
  std::string name;
  State state = State::Missing;
  // Filled only in the Ok state; the text printer relies on it being empty otherwise.
  std::map<std::string, std::string> entries;
};

// The game's own files first, in a fixed order, then anything else stored there.
std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names = {PlayerStatsStorage::FILE_NAME, GameFieldStorage::FILE_NAME,
                                    InventoryStorage::FILE_NAME};
  std::set<std::string> known(names.begin(), names.end());
  std::error_code ec;
  std::vector<std::string> others;
  // With the error code given, a folder that cannot be opened yields no entries instead of
  // throwing, and the three fixed names are still reported, as missing.
  for (auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".dat") continue;
    std::string stem = entry.path().stem().string();
    // The journal is not a known name, so it gets a report only when its file is found here.
    if (!known.count(stem)) others.push_back(stem);
  }
  // Directory order is unspecified; sorting keeps the output the same from run to run.
  std::sort(others.begin(), others.end());
  names.insert(names.end(), others.begin(), others.end());
  return names;
}

FileReport Inspect(const std::string& dir, const std::string& name, const std::string& password) {
  FileReport report;
  report.name = name;
  std::string path = wz::FileStore::PathIn(dir, name);
  std::error_code ec;
  if (!fs::exists(path, ec)) return report;
  wz::FileStore file(name);
  if (!file.LoadFrom(path, password)) {
    report.state = State::Unreadable;
    return report;
  }
  report.state = State::Ok;
  report.entries = file.entries();
  return report;
}

// A save journal left by a kill between the journal and the files: what the
// next start does with it (ProgressWriter::Recover).
struct PendingSave {
  State state = State::Missing;
  std::vector<std::string> writes;          // files whose text the journal changes
  std::vector<std::string> alreadyWritten;  // files that hold the journal's text already
};

// Compares each text in the journal with the "json" entry of its file. If the journal holds
// statistics and field, and only the statistics file has the new text, the statistics go to
// alreadyWritten and the field to writes. Recovery rewrites both; the split only shows which
// contents change.
PendingSave PendingIn(const std::vector<FileReport>& reports) {
  PendingSave pending;
  auto report = [&](const std::string& name) -> const FileReport* {
    for (const FileReport& r : reports)
      if (r.name == name) return &r;
    return nullptr;
  };
  const FileReport* journal = report(ProgressWriter::JOURNAL_FILE_NAME);
  if (!journal) return pending;
  pending.state = journal->state;
  for (const std::string& name :
       {PlayerStatsStorage::FILE_NAME, GameFieldStorage::FILE_NAME, InventoryStorage::FILE_NAME}) {
    auto text = journal->entries.find(name);
    // A journal carries only the files that changed, and an unreadable one has no entries, which
    // leaves both lists empty.
    if (text == journal->entries.end()) continue;
    const FileReport* file = report(name);
    auto now = file ? file->entries.find("json") : std::map<std::string, std::string>::const_iterator();
    // The order of these tests matters: without a report, the iterator belongs to no map and must
    // not be compared. A missing or unreadable file counts as one to write.
    bool same = file && file->state == State::Ok && now != file->entries.end() && now->second == text->second;
    (same ? pending.alreadyWritten : pending.writes).push_back(name);
  }
  return pending;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

void PrintPending(const PendingSave& pending, std::ostream& out) {
  const std::string& name = ProgressWriter::JOURNAL_FILE_NAME;
  if (pending.state == State::Unreadable) {
    out << name << ": the next start removes this journal, which it cannot read\n";
  } else if (pending.state == State::Ok) {
    out << name
        << ": a save is pending (cut short between its journal and its files); the next start finishes it";
    // Both lists can be partly empty: a kill after the last file but before the journal's removal
    // leaves nothing to write.
    if (!pending.writes.empty()) out << ", writing " << Listed(pending.writes) << " from the journal";
    if (!pending.alreadyWritten.empty()) out << " (" << Listed(pending.alreadyWritten) << " already written)";
    out << "\n";
  }
}

void PrintText(const std::string& dir, const std::vector<FileReport>& reports, std::ostream& out) {
  std::error_code ec;
  out << "data folder: " << dir << (fs::is_directory(dir, ec) ? "" : " (does not exist)") << "\n";
  for (const FileReport& r : reports) {
    if (r.state == State::Missing) {
      out << r.name << ": missing\n";
    } else if (r.state == State::Unreadable) {
      out << r.name << ": cannot be opened (damaged, or saved with another password)\n";
    } else if (r.entries.empty()) {
      out << r.name << ": (no entries)\n";
    }
    for (auto& [key, value] : r.entries) {
      // Journal entries are keyed by file name, so they print with the key in brackets.
      if (key == "json")
        out << r.name << ": " << value << "\n";
      else
        out << r.name << " [" << key << "]: " << value << "\n";
    }
  }
  PrintPending(PendingIn(reports), out);
}

void PrintJson(const std::string& dir, const std::vector<FileReport>& reports, std::ostream& out) {
  using wz::json::Json;
  Json files = Json::object();
  for (const FileReport& r : reports) {
    Json file = Json::object();
    file["state"] = r.state == State::Ok ? "ok" : r.state == State::Missing ? "missing" : "unreadable";
    // Only a file that opened gets "entries", an empty object when it holds none; readers of the
    // document must check "state" first.
    if (r.state == State::Ok) {
      Json entries = Json::object();
      for (auto& [key, text] : r.entries) {
        // The storages keep their record as JSON text under "json": it is
        // nested as a value; a text that does not parse stays a text.
        Json value = text;
        // The journal's texts have file names as keys, so they stay strings here.
        if (key == "json") {
          Json parsed = wz::json::Parse<Json>(text);
          if (!parsed.is_discarded()) value = std::move(parsed);
        }
        entries[key] = std::move(value);
      }
      file["entries"] = std::move(entries);
    }
    files[r.name] = std::move(file);
  }
  Json doc = Json::object();
  doc["dataFolder"] = dir;
  doc["files"] = std::move(files);
  // null, or what the next start does with a save cut short.
  const PendingSave pending = PendingIn(reports);
  Json pendingSave = nullptr;
  if (pending.state != State::Missing) {
    pendingSave = Json::object();
    pendingSave["journal"] = ProgressWriter::JOURNAL_FILE_NAME;
    pendingSave["state"] = pending.state == State::Ok ? "ok" : "unreadable";
    pendingSave["nextStart"] = pending.state == State::Ok ? "finishes" : "removes";
    pendingSave["writes"] = pending.writes;
    pendingSave["alreadyWritten"] = pending.alreadyWritten;
  }
  doc["pendingSave"] = std::move(pendingSave);
  out << doc.dump(2) << "\n";
}

}  // namespace

int SaveInspector::Run(const std::string& dataDir, const std::string& password, std::ostream& out,
                       Format format) {
  const std::string dir = dataDir.empty() ? wz::DefaultDataDir() : dataDir;
  std::vector<FileReport> reports;
  int status = 0;
  for (const std::string& name : FileNames(dir)) {
    reports.push_back(Inspect(dir, name, password));
    // An unreadable journal counts too, while missing files leave the status at 0. The loop goes
    // on, so one bad file does not hide the others.
    if (reports.back().state == State::Unreadable) status = 1;
  }
  if (format == Format::Json)
    PrintJson(dir, reports, out);
  else
    PrintText(dir, reports, out);
  return status;
}

#include "persistence/save_inspector.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/file_store.h"

namespace fs = std::filesystem;

int SaveInspector::Run(const std::string& dataDir, const std::string& password, std::ostream& out) {
  std::string dir = dataDir;
  if (dir.empty()) {
    if (char* pref = SDL_GetPrefPath("WobbleZoo", "WobbleZoo")) {
      dir = pref;
      SDL_free(pref);
    }
  }
  // The game's own files first, in a fixed order, then anything else stored there.
  std::vector<std::string> names = {PlayerStatsStorage::FILE_NAME, GameFieldStorage::FILE_NAME,
                                    InventoryStorage::FILE_NAME};
  std::set<std::string> known(names.begin(), names.end());
  std::error_code ec;
  std::vector<std::string> others;
  for (auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".dat") continue;
    std::string stem = entry.path().stem().string();
    if (!known.count(stem)) others.push_back(stem);
  }
  std::sort(others.begin(), others.end());
  names.insert(names.end(), others.begin(), others.end());

  int status = 0;
  out << "data folder: " << dir << "\n";
  for (const std::string& name : names) {
    std::string path = wz::FileStore::PathIn(dir, name);
    if (!fs::exists(path, ec)) {
      out << name << ": missing\n";
      continue;
    }
    wz::FileStore file(name);
    if (!file.LoadFrom(path, password)) {
      out << name << ": cannot be opened (damaged, or saved with another password)\n";
      status = 1;
      continue;
    }
    if (file.entries().empty()) out << name << ": (no entries)\n";
    for (auto& [key, value] : file.entries()) {
      if (key == "json") out << name << ": " << value << "\n";
      else out << name << " [" << key << "]: " << value << "\n";
    }
  }
  return status;
}

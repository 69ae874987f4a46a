#pragma once
// The saved game a 600 s bot game with seed 7 leaves: 57 animals in the box,
// its three stored records written into a data folder. The file is made by
// bench/data/make-saved-game from the game as it is.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/game_manager.h"
#include "platform/file_store.h"

inline void WriteFullField(const std::string& dir) {
  std::ifstream in(std::string(WOBBLE_BENCH_DATA) + "/saved_game_57_animals.json");
  nlohmann::json files = nlohmann::json::parse(in);
  std::filesystem::create_directories(dir);
  for (auto& [name, json] : files.items()) {
    wz::FileStore file(name);
    file.Add("json", json.get<std::string>());
    file.SaveTo(wz::FileStore::PathIn(dir, name), GameManager::StoragePassword());
  }
}

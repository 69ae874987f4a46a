#pragma once
// Reads what a games-services cloud folder holds, as another device would
// find it: the saved game's head, its played time and its bundle.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "persistence/game_field_storage.h"
#include "persistence/google_games_save_manager.h"
#include "persistence/player_stats_storage.h"
#include "persistence/save_game_data.h"
#include "platform/games_services.h"
#include "platform/local/cloud_folder.h"
#include "services/google_play_manager.h"

namespace test {

struct CloudCopy {
  wz::games_services::SavedGame game;
  SaveGameData bundle;
  bool readable = false;  // the data decoded to a bundle
};

// The game's saved game in `cloudDir` for `account`, or none when the
// account has none.
inline std::optional<CloudCopy> ReadCloudCopy(const std::string& cloudDir,
                                              const std::string& account = "Player") {
  wz::local::CloudFolder cloud(cloudDir);
  auto listed = cloud.List(account);
  if (!listed) return std::nullopt;
  bool found = false;
  for (const auto& g : *listed) found = found || g.name == GooglePlayManager::GOOGLE_DEFAULT_SAVED_GAME_NAME;
  if (!found) return std::nullopt;
  auto game = cloud.Open(account, GooglePlayManager::GOOGLE_DEFAULT_SAVED_GAME_NAME);
  if (!game) return std::nullopt;
  CloudCopy copy;
  copy.game = *game;
  if (auto bytes = cloud.Read(account, *game)) {
    if (auto bundle =
            GoogleGamesSaveManager::ParseGameDataJson(GoogleGamesSaveManager::FromSavedGameBytes(*bytes))) {
      copy.bundle = *bundle;
      copy.readable = true;
    }
  }
  return copy;
}

// Another device committed this progress to the game's saved game.
inline bool CommitToCloud(const std::string& cloudDir, const std::string& account,
                          const PlayerStatsData& stats, const std::vector<GameFieldData>& field,
                          wz::games_services::PlayedTime playedTime = std::chrono::minutes(10)) {
  PlayerStatsStorage s;
  s.data = stats;
  GameFieldStorage f;
  f.gameField = field;
  wz::local::CloudFolder cloud(cloudDir);
  auto opened = cloud.Open(account, GooglePlayManager::GOOGLE_DEFAULT_SAVED_GAME_NAME);
  return opened && cloud.Commit(account, *opened, {playedTime, "Saved at noon"},
                                GoogleGamesSaveManager::MakeSavedGameBytes(s, f));
}

// The statistics of the cloud copy, or none.
inline std::optional<PlayerStatsData> CloudStats(const std::string& cloudDir,
                                                 const std::string& account = "Player") {
  auto copy = ReadCloudCopy(cloudDir, account);
  if (!copy || !copy->readable) return std::nullopt;
  return PlayerStatsStorage::ParseJson(copy->bundle.playerStats, false);
}

}  // namespace test

#pragma once
// Reads what a games-services cloud folder holds, as another device would
// find it: the saved game's head, its played time and its bundle.
#include <optional>
#include <string>

#include "persistence/google_games_save_manager.h"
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
inline std::optional<CloudCopy> ReadCloudCopy(const std::string& cloudDir, const std::string& account = "Player") {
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
    if (auto bundle = GoogleGamesSaveManager::ParseGameDataJson(GoogleGamesSaveManager::FromSavedGameBytes(*bytes))) {
      copy.bundle = *bundle;
      copy.readable = true;
    }
  }
  return copy;
}

}  // namespace test

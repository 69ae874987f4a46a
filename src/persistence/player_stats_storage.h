#pragma once
// Keeps the player statistics record and saves it in the file store.
#include <functional>
#include <optional>
#include <string>

#include "persistence/player_stats_data.h"

class PlayerStatsStorage {
 public:
  static inline const std::string FILE_NAME = "H_player_stats_data";
  PlayerStatsData data;

  // How the storage reaches the rest of the game, set by its owner; an empty
  // one does nothing (tools, tests of the storage alone).
  std::function<void()> writeProgress;       // a save writes the whole progress as one
  std::function<void()> requestCloudSave;    // after a save with the cloud flag
  std::function<void(int)> sendHighscore;    // a new best score for the leaderboard
  std::function<void()> onHighscoreChanged;  // the best-score label reads it again

  void LoadPlayerStats(const std::string& secret);
  void SavePlayerStats(bool saveCloud);
  void FillDataFromJson(const std::string& json);
  static std::optional<PlayerStatsData> ParseJson(const std::string& json, bool needEncrypt);
  std::string GetJson() const;
  void AddScore(int pointsAdd);
  // Counters stop at the 32-bit limit instead of wrapping round.
  void AddMoney(int value);
  // A negative amount spends nothing.
  bool SpendMoney(int value);
  bool IsNewHighscore(int newScore) const { return newScore >= data.highscore; }
  bool UpdateHighscore();
  void ResetScore() { data.score = 0; }

 private:
  std::string secret_;
};

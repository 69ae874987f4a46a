/*
 * Loads the statistics record, changes it in memory and writes it back as JSON, through
 * writeProgress when that is set and directly otherwise. Loading comes first, since it keeps the
 * secret for later direct saves. Only a new best score in AddScore saves by itself; changes to
 * money wait for the next save.
 */
#include "persistence/player_stats_storage.h"

#include "persistence/encryption_helper.h"
#include "persistence/store_entry.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/math.h"

void PlayerStatsStorage::LoadPlayerStats(const std::string& secret) {
  secret_ = secret;
  if (auto text = store_entry::Load(FILE_NAME, secret_)) FillDataFromJson(*text);
  else data = PlayerStatsData{};
  if (onHighscoreChanged) onHighscoreChanged();
}

void PlayerStatsStorage::SavePlayerStats(bool saveCloud) {
  if (writeProgress)
    writeProgress();
  else
    store_entry::Save(FILE_NAME, secret_, GetJson());
  if (saveCloud && requestCloudSave) requestCloudSave();
}

void PlayerStatsStorage::FillDataFromJson(const std::string& json) {
  // The whole record is replaced, so empty or unreadable text gives the defaults rather than
  // keeping the old values.
  data = ParseJson(json, false).value_or(PlayerStatsData{});
}

std::optional<PlayerStatsData> PlayerStatsStorage::ParseJson(const std::string& json,
                                                             bool needEncrypt) {
  if (json.empty()) return std::nullopt;
  std::string text = needEncrypt ? EncryptionHelper::Decrypt(json) : json;
  try {
    return wz::json::Read<PlayerStatsData>(text);
  } catch (const std::exception& e) {
    wz::log::Exception(e);
    return std::nullopt;
  }
}

std::string PlayerStatsStorage::GetJson() const { return wz::json::Write(data); }

void PlayerStatsStorage::AddScore(int pointsAdd) {
  data.score = wz::AddSaturated(data.score, pointsAdd);
  // With a best of 100, a score of 100 changes nothing, while 101 is stored before the save and
  // the callbacks so that they see it.
  if (data.score > data.highscore) {
    data.highscore = data.score;
    if (sendHighscore) sendHighscore(data.highscore);
    SavePlayerStats(true);
    if (onHighscoreChanged) onHighscoreChanged();
  }
}

void PlayerStatsStorage::AddMoney(int value) { data.money = wz::AddSaturated(data.money, value); }

bool PlayerStatsStorage::SpendMoney(int value) {
  if (value < 0 || data.money < value) return false;
  data.money -= value;
  return true;
}

bool PlayerStatsStorage::UpdateHighscore() {
  // A tie counts as new here, unlike in AddScore.
  bool isNew = data.score >= data.highscore;
  if (isNew) data.highscore = data.score;
  return isNew;
}

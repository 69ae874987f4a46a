/*
 * Turns the statistics and field records into the bytes of a cloud saved game and brings such
 * bytes back into the storages. Going out, the two record texts become one JSON, which is
 * encrypted and then written as ASCII bytes; coming in, the same steps run in reverse, and the
 * statistics are checked before they replace the local ones. The class holds no state: the
 * storages passed in are all that changes. A failed encryption or decryption falls back to plain
 * JSON, so both directions must keep accepting that form.
 */
#include "persistence/google_games_save_manager.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "persistence/encryption_helper.h"
#include "persistence/game_field_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/json.h"
#include "platform/log.h"

std::string GoogleGamesSaveManager::MakeSaveGameDataJson(const PlayerStatsStorage& playerStats,
                                                         const GameFieldStorage& gameField) {
  return MakeSaveGameDataJson(playerStats, gameField,
                              [](const std::string& text) { return EncryptionHelper::Encrypt(text); });
}

std::string GoogleGamesSaveManager::MakeSaveGameDataJson(const PlayerStatsStorage& playerStats,
                                                         const GameFieldStorage& gameField,
                                                         const Codec& encrypt) {
  // Written outside the try block, so the plain JSON is at hand as the fallback when encryption
  // throws.
  std::string json = WriteSaveGameData({playerStats.GetJson(), gameField.GetJson()});
  try {
    return encrypt(json);
  } catch (const std::exception& e) {
    wz::log::Exception(e);
    return json;
  }
}

std::string GoogleGamesSaveManager::WriteSaveGameData(const SaveGameData& bundle) {
  wz::json::Json out = wz::json::Json::object();
  auto put = [&out](const char* key, const std::string& text) { out[key] = text; };
  SaveGameData fields = bundle;
  fields.VisitFields(put);
  // The -1 keeps the JSON on one line and true escapes all non-ASCII characters. The replace
  // handler turns invalid UTF-8 into U+FFFD; the default one would throw, and no caller here
  // catches that.
  return out.dump(-1, ' ', true, wz::json::Json::error_handler_t::replace);
}

std::optional<SaveGameData> GoogleGamesSaveManager::ParseGameDataJson(const std::string& json) {
  if (json.empty()) return std::nullopt;
  std::string text;
  try {
    // Plain JSON starts with a brace, which is not Base64, so it throws here and is then read as
    // it stands. Damaged text fails here or in the read below, and gives no record.
    text = EncryptionHelper::Decrypt(json);
  } catch (const std::exception& e) {
    // An older or failed upload may hold the plain bundle JSON.
    wz::log::Exception(e);
    text = json;
  }
  try {
    return wz::json::Read<SaveGameData>(text);
  } catch (const std::exception& e) {
    wz::log::Exception(e, "Exception in ParseGameDataJson:");
    return std::nullopt;
  }
}

namespace {

// The first value of the record that no game can reach ("money is -5"), or "".
std::string Unreachable(const PlayerStatsData& d) {
  const std::pair<const char*, int32_t> counts[] = {{"highscore", d.highscore},
                                                    {"score", d.score},
                                                    {"money", d.money},
                                                    {"step", d.step},
                                                    {"animalDropID", d.animalDropID}};
  // The first negative count in table order is reported: score -3 with money -5 gives "score is
  // -3". Zero is accepted.
  for (auto [name, value] : counts)
    if (value < 0) return fmt::format("{} is {}", name, value);
  for (auto [name, value] :
       {std::pair{"musicVolume", d.musicVolume}, std::pair{"soundVolume", d.soundVolume}})
    if (!(value >= 0 && value <= 1)) return fmt::format("{} is {}", name, value);
  return "";
}

}  // namespace

std::optional<PlayerStatsData> GoogleGamesSaveManager::StatsOf(const SaveGameData& bundle) {
  auto stats = PlayerStatsStorage::ParseJson(bundle.playerStats, false);
  if (!stats) return std::nullopt;
  // One bad value drops the whole record; nothing is clamped or partly applied.
  if (std::string why = Unreachable(*stats); !why.empty()) {
    wz::log::Error("The cloud copy's statistics are left out: {}, which no game reaches", why);
    return std::nullopt;
  }
  return stats;
}

bool GoogleGamesSaveManager::ApplySaveGameData(const SaveGameData& bundle, PlayerStatsStorage& playerStats,
                                               GameFieldStorage& gameField) {
  // Read before the copy's record overwrites it, for both the merge and the result.
  const int32_t localBest = playerStats.data.highscore;
  int32_t copyBest = 0;
  if (auto stats = StatsOf(bundle)) {
    // Taken before the merge raises the record's best, or the result could never be true. With 900
    // here and 700 in the copy, the storage keeps 900 and the result is true; with 500 here it
    // takes 700 and the result is false.
    copyBest = stats->highscore;
    stats->highscore = std::max(copyBest, localBest);
    playerStats.data = *stats;
  }
  // Runs even when the statistics were left out, since the two records are applied independently.
  gameField.FillFromJson(bundle.gamefield);
  return localBest > copyBest;
}

std::vector<uint8_t> GoogleGamesSaveManager::ToSavedGameBytes(const std::string& bundleText) {
  std::vector<uint8_t> out;
  out.reserve(bundleText.size());
  for (size_t i = 0; i < bundleText.size(); ++i) {
    uint8_t c = uint8_t(bundleText[i]);
    if (c < 0x80) {
      out.push_back(c);
      continue;
    }
    out.push_back('?');
    // One "?" per character: skip the rest of its UTF-8 sequence.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Skips continuation bytes only, so a cut-off sequence does not swallow the next character: C3
    // A9 41 gives "?A", and C3 41 gives "?A" as well.
    for (; more > 0 && i + 1 < bundleText.size() && (uint8_t(bundleText[i + 1]) & 0xC0) == 0x80; --more) ++i;
  }
  return out;
}

std::string GoogleGamesSaveManager::FromSavedGameBytes(const std::vector<uint8_t>& data) {
  std::string out;
  out.reserve(data.size());
  // Works byte by byte, so the text is as long as the data.
  for (uint8_t b : data) out += b < 0x80 ? char(b) : '?';
  return out;
}

std::vector<uint8_t> GoogleGamesSaveManager::MakeSavedGameBytes(const PlayerStatsStorage& playerStats,
                                                                const GameFieldStorage& gameField) {
  return ToSavedGameBytes(MakeSaveGameDataJson(playerStats, gameField));
}

bool GoogleGamesSaveManager::ApplySavedGameBytes(const std::vector<uint8_t>& data,
                                                 PlayerStatsStorage& playerStats,
                                                 GameFieldStorage& gameField) {
  auto bundle = ParseGameDataJson(FromSavedGameBytes(data));
  if (!bundle) return false;
  // True means that the bundle could be read, even if its statistics were rejected. The best-score
  // answer is not passed on; a caller that needs it calls ApplySaveGameData itself.
  ApplySaveGameData(*bundle, playerStats, gameField);
  return true;
}

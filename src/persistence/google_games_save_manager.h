#pragma once
// Packs the statistics and the field into the cloud save bundle and unpacks
// it. From the inside out: the two record texts as the storages write them;
// the bundle JSON {"playerStats":"...","gamefield":"..."}; the bundle text,
// which is that JSON encrypted (or the plain JSON when encryption failed);
// the saved game's data, the bundle text one byte per character. The
// collection never travels: it stays on the device.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "persistence/player_stats_data.h"
#include "persistence/save_game_data.h"

class GameFieldStorage;
class PlayerStatsStorage;

class GoogleGamesSaveManager {
 public:
  using Codec = std::function<std::string(const std::string&)>;

  // The bundle text of the storages' current records. When `encrypt` fails
  // the error is logged and the plain bundle JSON is returned.
  static std::string MakeSaveGameDataJson(const PlayerStatsStorage& playerStats,
                                          const GameFieldStorage& gameField);
  static std::string MakeSaveGameDataJson(const PlayerStatsStorage& playerStats,
                                          const GameFieldStorage& gameField, const Codec& encrypt);
  // The bundle JSON, compact, with every character past ASCII written as a
  // \u escape: the plain form then survives the one-byte-per-character data.
  static std::string WriteSaveGameData(const SaveGameData& bundle);
  // The record of an encrypted or plain bundle text; nothing for an empty
  // text, or for one that cannot be read (logged).
  static std::optional<SaveGameData> ParseGameDataJson(const std::string& json);
  // Puts a downloaded bundle into the storages in memory. The statistics
  // take the copy's record but keep the higher best score of the two, so a
  // best made on this device and not yet in the copy is never lost; an
  // empty or unreadable statistics text, or a record holding a value no game
  // reaches (a negative count, a volume outside 0 to 1), leaves the local
  // statistics as they are. The field is taken only when the cloud snapshot
  // holds an animal. Nothing is saved; each storage's next save writes what
  // it now holds. True when this device's best score is above the copy's
  // (a copy without usable statistics counts as none): the leaderboard may
  // not have heard of it.
  static bool ApplySaveGameData(const SaveGameData& bundle, PlayerStatsStorage& playerStats,
                                GameFieldStorage& gameField);
  // The statistics of a bundle as they may be applied, or none (empty,
  // unreadable, or holding a value no game reaches: logged).
  static std::optional<PlayerStatsData> StatsOf(const SaveGameData& bundle);

  // The saved game's data and back: ASCII one to one; a character past ASCII
  // becomes one "?" either way (the bundle text never holds one).
  static std::vector<uint8_t> ToSavedGameBytes(const std::string& bundleText);
  static std::string FromSavedGameBytes(const std::vector<uint8_t>& data);

  // What the games services commit and read: the data of the current state,
  // and the data of a downloaded saved game applied (false when nothing was).
  static std::vector<uint8_t> MakeSavedGameBytes(const PlayerStatsStorage& playerStats,
                                                 const GameFieldStorage& gameField);
  static bool ApplySavedGameBytes(const std::vector<uint8_t>& data, PlayerStatsStorage& playerStats,
                                  GameFieldStorage& gameField);
};

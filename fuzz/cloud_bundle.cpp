// The data of the cloud saved game, decoded and applied to the statistics
// and the field as the games-services manager does after its sign-in read.
// The input is the saved game's data as the cloud holds it; an input that
// starts with "!" is a bundle text that the build's codec encrypts first, so
// that the fuzzer reaches behind the codec too. The oracle: the best score
// never goes down; the statistics never take a value no game reaches, and
// are left alone when the copy's cannot be used; the data the game commits
// next decodes to exactly what the storages then hold.
#include "persistence/encryption_helper.h"
#include "persistence/game_field_storage.h"
#include "persistence/google_games_save_manager.h"
#include "persistence/player_stats_storage.h"
#include "platform/json.h"
#include "support/fuzz_support.h"

namespace {

using Manager = GoogleGamesSaveManager;

std::string StatsText(const PlayerStatsStorage& s) { return s.GetJson(); }

bool Reachable(const PlayerStatsData& d) {
  return d.highscore >= 0 && d.score >= 0 && d.money >= 0 && d.step >= 0 && d.animalDropID >= 0 &&
         d.musicVolume >= 0 && d.musicVolume <= 1 && d.soundVolume >= 0 && d.soundVolume <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int quiet = (fuzz::QuietLog(), 0);
  (void)quiet;
  std::vector<uint8_t> saved(data, data + size);
  if (size > 0 && data[0] == '!') {
    std::string text;
    try {
      text = EncryptionHelper::Encrypt(fuzz::Text(data + 1, size - 1));
    } catch (const std::exception&) {
      return 0;
    }
    saved = Manager::ToSavedGameBytes(text);
  }

  // This device's own state before the copy comes down.
  PlayerStatsStorage stats;
  stats.data.highscore = 584;
  stats.data.score = 120;
  stats.data.money = 37;
  GameFieldStorage field;
  field.gameField = {{3, 0.5f, -2.25f, 12.f}, {0, -1.f, -3.f, 0.f}};
  const std::string localStats = StatsText(stats);

  const auto bundle = Manager::ParseGameDataJson(Manager::FromSavedGameBytes(saved));
  if (!bundle) return 0;
  (void)Manager::WriteSaveGameData(*bundle);  // what the manager compares with its own last upload
  const bool usable = Manager::StatsOf(*bundle).has_value();
  Manager::ApplySaveGameData(*bundle, stats, field);

  fuzz::Check(stats.data.highscore >= 584, "a cloud copy lowered the best score");
  fuzz::Check(Reachable(stats.data), "a cloud copy gave statistics no game reaches: " + StatsText(stats));
  if (!usable) fuzz::Check(StatsText(stats) == localStats, "statistics that cannot be used replaced this device's");

  // The next commit carries what the storages hold, and reads back as that.
  const std::vector<uint8_t> next = Manager::MakeSavedGameBytes(stats, field);
  const auto again = Manager::ParseGameDataJson(Manager::FromSavedGameBytes(next));
  fuzz::Check(again.has_value(), "the game's own next commit cannot be read");
  fuzz::Check(again->playerStats == stats.GetJson(), "the next commit carries other statistics");
  fuzz::Check(again->gamefield == field.GetJson(), "the next commit carries another field");
  PlayerStatsStorage statsBack;
  statsBack.FillDataFromJson(again->playerStats);
  fuzz::Check(StatsText(statsBack) == StatsText(stats), "the next commit's statistics read back otherwise");
  GameFieldStorage fieldBack;
  fieldBack.FillFromJson(again->gamefield);
  if (!field.gameField.empty())
    fuzz::Check(fieldBack.GetJson() == field.GetJson(), "the next commit's field reads back otherwise");
  return 0;
}

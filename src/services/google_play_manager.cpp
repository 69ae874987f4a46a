/*
 * Signs the player in to the games service, keeps one saved game there in step with this device's
 * saves, and passes on scores and achievements. Start-up runs as a chain in which each answer
 * starts the next request: sign-in, the list of saved games, the open, then either reading the
 * cloud copy or sending the local state. SaveGame joins that chain at the open. isSignedIn gates
 * the requests, while needSaveGame and hasSavedGame choose the branch after the open. Answers hold
 * only a weak link to the manager, so those that arrive after its end do nothing.
 */
#include "services/google_play_manager.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string_view>

#include "persistence/cloud_sync_storage.h"
#include "persistence/game_field_storage.h"
#include "persistence/google_games_save_manager.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "platform/file_store.h"
#include "platform/log.h"
#include "platform/tween.h"

#ifndef WOBBLE_ACHIEVEMENT_IDS
// A build may define its own list. The place of an id in it is the index that Achiev and
// NameAchievement take, so reordering the list moves achievements to other ids.
#define WOBBLE_ACHIEVEMENT_IDS                                                                      \
  "WZZOOACHIEVEMENT01,WZZOOACHIEVEMENT02,WZZOOACHIEVEMENT03,WZZOOACHIEVEMENT04,WZZOOACHIEVEMENT05," \
  "WZZOOACHIEVEMENT06,WZZOOACHIEVEMENT07,WZZOOACHIEVEMENT08,WZZOOACHIEVEMENT09,WZZOOACHIEVEMENT10," \
  "WZZOOACHIEVEMENT11,WZZOOACHIEVEMENT12,WZZOOACHIEVEMENT13,WZZOOACHIEVEMENT14,WZZOOACHIEVEMENT15," \
  "WZZOOACHIEVEMENT16"
#endif
#ifndef WOBBLE_LEADERBOARD_ID
#define WOBBLE_LEADERBOARD_ID "WZZOOLEADERBOARD01"
#endif

using namespace wz;
using namespace wz::games_services;

namespace {

constexpr std::string_view kAchievementIds = WOBBLE_ACHIEVEMENT_IDS;
constexpr std::string_view kLeaderboardId = WOBBLE_LEADERBOARD_ID;

// The ranges are spelled out because this runs at compile time, where the locale-dependent
// character tests of the standard library cannot.
constexpr bool IsId(std::string_view id) {
  if (id.size() != GooglePlayManager::kIdLength) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_'))
      return false;
  return true;
}

constexpr bool IsIdList(std::string_view list, int count) {
  for (int i = 0; i < count; ++i) {
    size_t end = list.find(',');
    // A comma must follow each id but the last. With a count of 2, one id alone fails at i = 0 (no
    // comma) and three ids fail at i = 1 (a comma too many).
    if ((end == std::string_view::npos) != (i == count - 1)) return false;
    if (!IsId(list.substr(0, end))) return false;
    // The last step is emptied by hand: npos + 1 wraps to 0, and substr(0) would give the same
    // text again.
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
  }
  return true;
}

static_assert(IsIdList(kAchievementIds, GooglePlayManager::kAchievementCount),
              "WOBBLE_ACHIEVEMENT_IDS must be 16 ids of 18 letters, digits, '-' or '_', comma separated");
static_assert(IsId(kLeaderboardId), "WOBBLE_LEADERBOARD_ID must be one id of 18 letters, digits, '-' or '_'");

// The date and time as the machine writes them by default.
std::string LocalDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::ostringstream out;
  try {
    out.imbue(std::locale(""));
  } catch (const std::exception&) {
    // An unknown locale in the environment: the classic form.
  }
  out << std::put_time(&local, "%c");
  return out.str();
}

}  // namespace

// Splits the list once, at the first call; the references handed out stay valid until the program
// ends. The split checks nothing itself, since the static_assert above has already proved the
// count and the form.
const std::array<std::string, GooglePlayManager::kAchievementCount>& GooglePlayManager::ACHIEVS() {
  static const std::array<std::string, kAchievementCount> ids = [] {
    std::array<std::string, kAchievementCount> out;
    std::string_view rest = kAchievementIds;
    for (std::string& id : out) {
      size_t end = rest.find(',');
      id = std::string(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return out;
  }();
  return ids;
}

const std::string& GooglePlayManager::LeaderboardId() {
  static const std::string id(kLeaderboardId);
  return id;
}

// Keeps references, so the three storages must outlive the manager. self_ holds a pointer to the
// manager and goes with it, which is how a late callback finds out that the manager is gone.
GooglePlayManager::GooglePlayManager(PlayerStatsStorage& playerStats, GameFieldStorage& gameField,
                                     CloudSyncStorage& sync)
    : playerStats_(playerStats),
      gameField_(gameField),
      sync_(sync),
      self_(std::make_shared<GooglePlayManager*>(this)) {}

GooglePlayManager::~GooglePlayManager() = default;

// Turns a member function into a callback that does nothing once the manager is destroyed. It fits
// handlers whose parameters are exactly those of the answer; a handler that needs more writes its
// own lambda, as LoadGameData does.
template <class... A>
std::function<void(A...)> GooglePlayManager::Answer(void (GooglePlayManager::*handler)(A...)) {
  return [self = std::weak_ptr<GooglePlayManager*>(self_), handler](A... args) {
    if (auto alive = self.lock()) ((*alive)->*handler)(std::forward<A>(args)...);
  };
}

void GooglePlayManager::Init(std::function<void()> onSignIn) {
  onSignIn_ = std::move(onSignIn);
  EnableDebugLogging(true);
  Activate();
  // Real time: the sign-in also starts while a window holds the game's time.
  DelayedCall(
      1.0f,
      [self = std::weak_ptr<GooglePlayManager*>(self_)] {
        if (auto alive = self.lock())
          SignInSilently((*alive)->Answer(&GooglePlayManager::ProcessAuthentication));
      },
      true);
}

// Runs at the end of the chain, after failures too, and the callback is kept. It is therefore
// heard again after each later save that gets an answer, and must bear being called more than
// once.
void GooglePlayManager::CallOnSignIn() {
  if (onSignIn_) onSignIn_();
}

// On success the callback is held back until the saved game has been dealt with; on failure there
// is nothing to wait for, so it runs at once.
void GooglePlayManager::ProcessAuthentication(SignInStatus status) {
  if (status != SignInStatus::Success) {
    isSignedIn = false;
    log::Info("Games services: not signed in; the game goes on with the saves of this device");
    CallOnSignIn();
    return;
  }
  isSignedIn = true;
  FetchSavedGames();
}

void GooglePlayManager::FetchSavedGames() {
  if (!isSignedIn) return;
  FetchAllSavedGames(DataSource::ReadCacheOrNetwork, Answer(&GooglePlayManager::OnFetchSavedGames));
}

void GooglePlayManager::OnFetchSavedGames(RequestStatus status, const std::vector<SavedGame>& games) {
  if (status != RequestStatus::Success) {
    CallOnSignIn();
    return;
  }
  // Any saved game of the account counts, whatever its name.
  hasSavedGame = !games.empty();
  // Opened even when the list is empty, because CreateNewSave needs an opened game to commit to.
  OpenSavedGame(GOOGLE_DEFAULT_SAVED_GAME_NAME);
}

void GooglePlayManager::OpenSavedGame(const std::string& filename) {
  if (!isSignedIn) return;
  // The namespace is needed: the member of the same name would hide the free function. Conflicts
  // go to the longest played time, so PlayedTimeFor must not let the total shrink.
  games_services::OpenSavedGame(filename, DataSource::ReadCacheOrNetwork,
                                ConflictStrategy::UseLongestPlaytime,
                                Answer(&GooglePlayManager::OnSavedGameOpened));
}

void GooglePlayManager::OnSavedGameOpened(RequestStatus status, const SavedGame& game) {
  if (status != RequestStatus::Success) {
    CallOnSignIn();
    return;
  }
  // The cloud copy is taken only at start and only when nothing of this run
  // has asked to be saved: otherwise this device's state goes up.
  if (!needSaveGame && hasSavedGame)
    LoadGameData(game);
  else
    CreateNewSave(game);
}

void GooglePlayManager::LoadGameData(const SavedGame& game) {
  if (!isSignedIn) return;
  // The opened game travels along with the answer, so that OnSavedGameDataRead can send the local
  // state back to it without another open.
  ReadSavedGameData(game, [self = std::weak_ptr<GooglePlayManager*>(self_), game](RequestStatus status,
                                                                                  std::vector<uint8_t> data) {
    if (auto alive = self.lock()) (*alive)->OnSavedGameDataRead(status, data, game);
  });
}

void GooglePlayManager::OnSavedGameDataRead(RequestStatus status, const std::vector<uint8_t>& data,
                                            const SavedGame& game) {
  if (status == RequestStatus::Success) {
    if (auto bundle =
            GoogleGamesSaveManager::ParseGameDataJson(GoogleGamesSaveManager::FromSavedGameBytes(data))) {
      // The parsed bundle is written out again so that it has the same form as LocalBundleJson,
      // which is also what RecordSent and RecordConfirmed are given; the comparisons below are
      // between whole strings.
      const std::string cloud = GoogleGamesSaveManager::WriteSaveGameData(*bundle);
      if (sync_.IsOwn(cloud) && cloud != LocalBundleJson()) {
        // The copy is one this device sent and its saves have moved on since:
        // taking it would undo play that never reached the cloud.
        log::Info("Games services: the saves of this device are newer than its cloud copy; they go up");
        // A bundle without readable statistics counts as a best of 0, so any local best above 0 is
        // sent.
        auto sent = GoogleGamesSaveManager::StatsOf(*bundle);
        if (playerStats_.data.highscore > (sent ? sent->highscore : 0))
          SendHighscore(playerStats_.data.highscore);
        CreateNewSave(game);
        // Leaves without CallOnSignIn, because OnGameSaved makes that call when the commit is
        // answered.
        return;
      }
      const bool bestAbove = GoogleGamesSaveManager::ApplySaveGameData(*bundle, playerStats_, gameField_);
      log::Info("Games services: the cloud copy was applied");
      // A best score made here while offline reaches the board now, so the
      // board and this device's best agree.
      if (bestAbove) SendHighscore(playerStats_.data.highscore);
    }
  }
  // Also reached when the read failed or the data could not be parsed; the local saves then stay
  // as they are.
  CallOnSignIn();
}

PlayedTime GooglePlayManager::PlayedTimeFor(const SavedGame& opened) {
  // Each second of play is counted once. An open that raced an earlier
  // commit of this run still sees that commit's total, so the later commit
  // of one device never records less than the one before it.
  const auto now = int64_t(Time::realtimeSinceStartup());
  // Example: from zero counters, an open showing 100 s at second 30 records 130 s. If the next
  // open, at second 50, still shows 100 s, the base is 130 and the record 150 s; without
  // lastCommitted_ it would fall to 120 s.
  const PlayedTime base = std::max(PlayedTimeOf(opened), lastCommitted_);
  const PlayedTime played = base + std::chrono::seconds(std::max<int64_t>(0, now - countedSeconds_));
  countedSeconds_ = std::max(countedSeconds_, now);
  // Moves on when the update is prepared, not when the commit succeeds. The seconds of a failed
  // commit are still in the next total, through the base above.
  lastCommitted_ = played;
  return played;
}

void GooglePlayManager::CreateNewSave(const SavedGame& save) {
  if (!isSignedIn) return;
  SavedGameUpdate update;
  update.playedTime = PlayedTimeFor(save);
  update.description = "Saved at " + LocalDateTime();
  std::string bundle = LocalBundleJson();
  std::vector<uint8_t> bytes = GoogleGamesSaveManager::MakeSavedGameBytes(playerStats_, gameField_);
  // Recorded before the commit goes out and confirmed in OnGameSaved only on success, so a commit
  // whose answer never comes has still been noted as sent.
  sync_.RecordSent(bundle);
  // The commit goes out once this device's files are on disk: the cloud
  // copy never gets ahead of them, or a kill right after the commit would
  // bring it down over a collection (kept only here) that is older than its
  // field and statistics.
  wz::FileStore::WhenSaved([self = std::weak_ptr<GooglePlayManager*>(self_), save, update,
                            bytes = std::move(bytes), bundle = std::move(bundle)] {
    // A manager destroyed before the files are on disk commits nothing. The commit itself works on
    // the copies captured above, not on what the storages hold by then.
    if (!self.lock()) return;
    CommitSavedGame(save, update, bytes, [self, bundle](RequestStatus status, SavedGame) {
      if (auto alive = self.lock()) (*alive)->OnGameSaved(status, bundle);
    });
  });
}

std::string GooglePlayManager::LocalBundleJson() const {
  return GoogleGamesSaveManager::WriteSaveGameData({playerStats_.GetJson(), gameField_.GetJson()});
}

void GooglePlayManager::OnGameSaved(RequestStatus status, const std::string& bundleJson) {
  if (status == RequestStatus::Success) sync_.RecordConfirmed(bundleJson);
  CallOnSignIn();
}

// The flag is set even while signed out, where the open below returns at once. If the start-up
// sign-in succeeds afterwards, the local state goes up instead of the cloud copy coming down.
void GooglePlayManager::SaveGame() {
  needSaveGame = true;
  OpenSavedGame(GOOGLE_DEFAULT_SAVED_GAME_NAME);
}

// A score made while signed out is dropped here, not queued; OnSavedGameDataRead is where a better
// local best is sent later.
void GooglePlayManager::SendHighscore(int score) {
  if (!isSignedIn) return;
  ReportScore(score, LeaderboardId(), [](bool) {});
}

void GooglePlayManager::NameAchievement(int index, LocalizedText name) {
  if (index < 0 || index >= kAchievementCount) {
    log::Warning("NameAchievement out of bounds. n={} index={}", kAchievementCount, index);
    return;
  }
  wz::games_services::NameAchievement(ACHIEVS()[size_t(index)], std::move(name));
}

void GooglePlayManager::NameLeaderboard(LocalizedText name) {
  wz::games_services::NameLeaderboard(LeaderboardId(), std::move(name));
}

void GooglePlayManager::Achiev(int index) {
  if (index < 0 || index >= kAchievementCount) {
    log::Warning("Achiev out of bounds. n={} index={}", kAchievementCount, index);
    return;
  }
  // Nothing is reported or remembered while not signed in.
  if (!isSignedIn) return;
  // Progress is in percent, so a single report completes the achievement.
  ReportProgress(ACHIEVS()[size_t(index)], 100.0, [](bool) {});
}

namespace {

// Shows the screen at once when signed in. Otherwise it asks the player to sign in, or does
// nothing if needSignIn is false. A sign-in made here only sets isSignedIn; it does not start the
// saved game chain, so the local state goes up with the next SaveGame.
void ShowWithSignIn(GooglePlayManager& manager, std::weak_ptr<GooglePlayManager*> self, bool needSignIn,
                    void (*show)()) {
  if (manager.isSignedIn) {
    show();
    return;
  }
  if (!needSignIn) return;
  SignInInteractively([self, show](SignInStatus status) {
    auto alive = self.lock();
    // A refused sign-in ends quietly: no screen, and isSignedIn stays as it was.
    if (!alive || status != SignInStatus::Success) return;
    (*alive)->isSignedIn = true;
    show();
  });
}

}  // namespace

void GooglePlayManager::ShowAchievements(bool needSignIn) {
  ShowWithSignIn(*this, self_, needSignIn, &ShowAchievementsScreen);
}

void GooglePlayManager::ShowLeaderboards(bool needSignIn) {
  ShowWithSignIn(*this, self_, needSignIn, &ShowLeaderboardsScreen);
}

// False means nothing was asked and done will never run. After true, done hears the answer,
// failures included, unless the manager is destroyed first; an empty done is allowed.
bool GooglePlayManager::LoadLeaderboard(int top, int around, ScoresAnswer done) {
  if (!isSignedIn) return false;
  LoadScores(LeaderboardId(), top, around,
             [self = std::weak_ptr<GooglePlayManager*>(self_), done = std::move(done)](
                 RequestStatus status, std::vector<ScoreEntry> entries) {
               if (self.lock() && done) done(status == RequestStatus::Success, std::move(entries));
             });
  return true;
}

#pragma once
// The game's link to the games services: sign-in at start, the one cloud
// saved game kept in step with the statistics and the field, the best score
// on the leaderboard, achievements, and the services' own screens.
//
// Start-up: one second (real time) after Init the player is signed in
// silently; the saved games are listed and "default_save_jelly" is opened
// (made when missing); then the cloud copy is read and applied, or, when the
// account had no saved game or a save was asked for meanwhile, the local
// state is committed. A copy that this device sent itself and that its local
// saves have since moved on from is not applied: the local state is
// committed over it (see CloudSyncStorage). Either way, a best score of this
// device above the copy's (made offline) is reported to the leaderboard then,
// so the board and the local best agree. Every end of that chain calls the
// callback given to Init, and so does every later commit and every failed
// open of a later save.
// Every client answer arrives on the main thread.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/games_services.h"

class CloudSyncStorage;
class GameFieldStorage;
class PlayerStatsStorage;

class GooglePlayManager {
 public:
  static inline const std::string GOOGLE_DEFAULT_SAVED_GAME_NAME = "default_save_jelly";
  static constexpr int kAchievementCount = 16;
  static constexpr size_t kIdLength = 18;
  // The ids of the build: the achievements by the catalogue's achievIndex,
  // and the leaderboard of the best score. Never logged.
  static const std::array<std::string, kAchievementCount>& ACHIEVS();
  static const std::string& LeaderboardId();

  GooglePlayManager(PlayerStatsStorage& playerStats, GameFieldStorage& gameField, CloudSyncStorage& sync);
  ~GooglePlayManager();
  GooglePlayManager(const GooglePlayManager&) = delete;
  GooglePlayManager& operator=(const GooglePlayManager&) = delete;

  void Init(std::function<void()> onSignIn);
  // A storage saved with the cloud flag: the saved game is opened and the
  // whole bundle committed. Requests are not merged; while not signed in
  // the request is dropped (it still makes the start-up chain upload).
  void SaveGame();
  void SendHighscore(int score);
  void Achiev(int index);
  // The services' own screens; with `needSignIn` a player who is not signed
  // in is asked to sign in first (that sign-in never touches the saved game).
  void ShowAchievements(bool needSignIn);
  void ShowLeaderboards(bool needSignIn);
  // What the services' own screens call achievement `index` (an index into
  // ACHIEVS; others are ignored with a warning) and the best-score board.
  void NameAchievement(int index, wz::games_services::LocalizedText name);
  void NameLeaderboard(wz::games_services::LocalizedText name);
  bool IsSignedIn() const { return isSignedIn; }

  // Entries of the leaderboard for the game's own window: the best `top` and
  // `around` on each side of the player, best first. False, and no request,
  // when not signed in; otherwise `done` hears the answer on the main thread.
  using ScoresAnswer = std::function<void(bool ok, std::vector<wz::games_services::ScoreEntry>)>;
  bool LoadLeaderboard(int top, int around, ScoresAnswer done);

  bool isSignedIn = false;
  bool hasSavedGame = false;
  bool needSaveGame = false;  // set by every save request, never cleared

 private:
  using SavedGame = wz::games_services::SavedGame;
  using RequestStatus = wz::games_services::RequestStatus;

  void ProcessAuthentication(wz::games_services::SignInStatus status);
  void FetchSavedGames();
  void OnFetchSavedGames(RequestStatus status, const std::vector<SavedGame>& games);
  void OpenSavedGame(const std::string& filename);
  void OnSavedGameOpened(RequestStatus status, const SavedGame& game);
  void LoadGameData(const SavedGame& game);
  void OnSavedGameDataRead(RequestStatus status, const std::vector<uint8_t>& data, const SavedGame& game);
  void CreateNewSave(const SavedGame& save);
  void OnGameSaved(RequestStatus status, const std::string& bundleJson);
  void CallOnSignIn();
  // The bundle JSON of the statistics and the field as they stand.
  std::string LocalBundleJson() const;
  // The played time a commit records: the opened game's, plus the whole
  // seconds of this run that no commit of it has counted yet.
  wz::games_services::PlayedTime PlayedTimeFor(const SavedGame& opened);
  // An answer of the client that is dropped if it comes after the manager is gone.
  template <class... A>
  std::function<void(A...)> Answer(void (GooglePlayManager::*handler)(A...));

  PlayerStatsStorage& playerStats_;
  GameFieldStorage& gameField_;
  CloudSyncStorage& sync_;
  std::function<void()> onSignIn_;
  std::shared_ptr<GooglePlayManager*> self_;
  int64_t countedSeconds_ = 0;  // the seconds of this run already in a commit
  wz::games_services::PlayedTime lastCommitted_{0};
};

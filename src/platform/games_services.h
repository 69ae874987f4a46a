#pragma once
// The games-services client: sign-in, saved games in the cloud, leaderboards
// and achievements, and the services' own achievements and leaderboards
// screens. Every request is answered exactly once, through its callback, on
// the main thread in a later frame, also when the network is gone (then with
// a failure status). The functions below go to the running engine's client,
// which its host gives (games_services::Service). On the desktop it is a
// stand-in whose "cloud" is a folder (the stand-in settings' "gamesServices"
// section).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace wz::games_services {

enum class SignInStatus { Success, InternalError, Canceled };

enum class RequestStatus { Success, TimeoutError, InternalError, AuthenticationError, BadInputError };

// Where a read may come from.
enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };

// How an open settles versions of a saved game committed on two devices from
// the same opened version: the one with the longest played time is kept.
enum class ConflictStrategy { UseLongestPlaytime };

using PlayedTime = std::chrono::milliseconds;

// A saved game as opened (or listed): which version of it, and its metadata.
struct SavedGame {
  std::string name;
  std::string description;
  PlayedTime playedTime{0};
  int64_t modifiedUnixMs = 0;
  uint64_t version = 0;  // the version opened; commits build on it
  bool isOpen = false;   // from an open or a commit, so it may be read and committed
};

// What a commit changes besides the bytes.
struct SavedGameUpdate {
  PlayedTime playedTime{0};
  std::string description;
};

struct ScoreEntry {
  int rank = 0;  // 1 is the best
  std::string playerName;
  int64_t score = 0;
  std::string photoUrl;  // empty: no photo
  bool isThisPlayer = false;
};

void EnableDebugLogging(bool on);
// Makes the client ready for the requests below.
void Activate();
// Signs in without asking the player; the callback hears how it went.
void SignInSilently(std::function<void(SignInStatus)> done);
// Signs in, showing the platform's sign-in screen if need be.
void SignInInteractively(std::function<void(SignInStatus)> done);
bool IsSignedIn();

// The saved games of the signed-in player.
void FetchAllSavedGames(DataSource source, std::function<void(RequestStatus, std::vector<SavedGame>)> done);
// Opens the saved game `name`, creating it (empty) when there is none,
// settling conflicting versions by `strategy`.
void OpenSavedGame(const std::string& name, DataSource source, ConflictStrategy strategy,
                   std::function<void(RequestStatus, SavedGame)> done);
// The bytes of an opened saved game.
void ReadSavedGameData(const SavedGame& game, std::function<void(RequestStatus, std::vector<uint8_t>)> done);
// Writes a new version of an opened saved game: its bytes and metadata. The
// callback gets the saved game as stored.
void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                     std::function<void(RequestStatus, SavedGame)> done);
// The total played time recorded in a saved game.
PlayedTime PlayedTimeOf(const SavedGame& game);

// Reports a score to a leaderboard (the board keeps each player's best).
void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool ok)> done);
// Reports progress towards an achievement, 0 to 100; 100 unlocks it.
void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool ok)> done);
// The leaderboard's entries: the best `top` and `around` on each side of the
// signed-in player, best first.
void LoadScores(const std::string& leaderboardId, int top, int around,
                std::function<void(RequestStatus, std::vector<ScoreEntry>)> done);

// A display name in each language the game speaks, by lower-case ISO 639-1
// code ("ru", "en", "tr").
using LocalizedText = std::map<std::string, std::string>;
// What the services' own screens call an achievement or a leaderboard of the
// game. On a phone the services' console holds these names; the game tells
// the desktop client at start. The screens list the achievements in the order
// they were named, in the app's language (App::AppLanguage), else in English.
void NameAchievement(const std::string& achievementId, LocalizedText name);
void NameLeaderboard(const std::string& leaderboardId, LocalizedText name);

// The services' own screens, over the game until the player closes them.
void ShowAchievementsScreen();
void ShowLeaderboardsScreen();

// What a host gives for the games services: the requests above, one for one.
class Service {
 public:
  virtual ~Service() = default;
  virtual void EnableDebugLogging(bool on) = 0;
  virtual void Activate() = 0;
  virtual void SignInSilently(std::function<void(SignInStatus)> done) = 0;
  virtual void SignInInteractively(std::function<void(SignInStatus)> done) = 0;
  virtual bool IsSignedIn() const = 0;
  virtual void FetchAllSavedGames(DataSource source,
                                  std::function<void(RequestStatus, std::vector<SavedGame>)> done) = 0;
  virtual void OpenSavedGame(const std::string& name, DataSource source, ConflictStrategy strategy,
                             std::function<void(RequestStatus, SavedGame)> done) = 0;
  virtual void ReadSavedGameData(const SavedGame& game,
                                 std::function<void(RequestStatus, std::vector<uint8_t>)> done) = 0;
  virtual void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update,
                               const std::vector<uint8_t>& data,
                               std::function<void(RequestStatus, SavedGame)> done) = 0;
  virtual void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool ok)> done) = 0;
  virtual void ReportProgress(const std::string& achievementId, double progress,
                              std::function<void(bool ok)> done) = 0;
  virtual void LoadScores(const std::string& leaderboardId, int top, int around,
                          std::function<void(RequestStatus, std::vector<ScoreEntry>)> done) = 0;
  virtual void NameAchievement(const std::string& achievementId, LocalizedText name) = 0;
  virtual void NameLeaderboard(const std::string& leaderboardId, LocalizedText name) = 0;
  virtual void ShowAchievementsScreen() = 0;
  virtual void ShowLeaderboardsScreen() = 0;
};

}  // namespace wz::games_services

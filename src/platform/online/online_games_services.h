#pragma once
// The games-services client of our own server (server/API.md), as a phone's
// own client behaves:
//  - the device signs in with an id and a secret it made itself; once the
//    server has taken it, the session is kept on the device, so a silent
//    sign-in succeeds from it also when the server cannot be reached, and
//    an expired session is renewed silently with the secret;
//  - a commit, a score or an achievement's progress is answered once it is
//    kept on the device (DeviceState, across restarts, crash-safe) and goes
//    up from there, one request at a time, with backoff (1 s doubling to a
//    minute) while the server does not answer, at once when it answers
//    again; only the newest commit of a saved game, each board's best and
//    each achievement's highest progress wait, so what waits is bounded;
//  - a commit the server refuses as stale (409) is settled by the game's
//    rule: the longer played time wins (this device's on a tie) and is
//    committed again on the version the server showed; the other is kept as
//    the server's. The best score is the game's to keep when it applies a
//    copy; the board keeps each account's best;
//  - every request is answered once, on the main thread in a later frame
//    (Engine::Post), in every outcome: an answer the server damaged or made
//    up is refused with one log line and answered as a failure.
// Its own screens (online_panel.h) are answered straight from Tick, since
// an overlay holds what is posted to the game. No frame waits for the
// network: requests go through the host's HTTP client, the device file is
// written on a lane of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/games_services.h"
#include "platform/http.h"
#include "platform/online/device_state.h"
#include "platform/tasks.h"

namespace wz::online {

class OnlinePanel;

class OnlineGamesServices final : public games_services::Service {
 public:
  struct Options {
    std::string server;  // as CheckedServer gives it: "https://host[:port]", or "http://" to this machine
    double timeoutSeconds = 10;
    std::string dataDir;  // where DeviceState::FILE_NAME is kept; empty: nowhere
    bool canSave = true;
  };
  OnlineGamesServices(Options options, std::shared_ptr<HttpClient> http, std::unique_ptr<TaskLane> disk);
  // A server address as the settings give it: "https://HOST[:PORT]", or
  // "http://" to this machine only (127.0.0.1, localhost, [::1]), without a
  // path, user or query (a final "/" is dropped). Empty, with the reason in
  // `why`, when it is not one.
  static std::string CheckedServer(const std::string& address, std::string& why);
  ~OnlineGamesServices() override;

  void EnableDebugLogging(bool on) override { debugLog_ = on; }
  void Activate() override { activated_ = true; }
  void SignInSilently(std::function<void(games_services::SignInStatus)> done) override;
  void SignInInteractively(std::function<void(games_services::SignInStatus)> done) override;
  bool IsSignedIn() const override { return signedIn_; }
  void FetchAllSavedGames(
      games_services::DataSource source,
      std::function<void(games_services::RequestStatus, std::vector<games_services::SavedGame>)> done) override;
  void OpenSavedGame(const std::string& name, games_services::DataSource source,
                     games_services::ConflictStrategy strategy,
                     std::function<void(games_services::RequestStatus, games_services::SavedGame)> done) override;
  void ReadSavedGameData(const games_services::SavedGame& game,
                         std::function<void(games_services::RequestStatus, std::vector<uint8_t>)> done) override;
  void CommitSavedGame(const games_services::SavedGame& game, const games_services::SavedGameUpdate& update,
                       const std::vector<uint8_t>& data,
                       std::function<void(games_services::RequestStatus, games_services::SavedGame)> done) override;
  void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
  void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> done) override;
  void LoadScores(
      const std::string& leaderboardId, int top, int around,
      std::function<void(games_services::RequestStatus, std::vector<games_services::ScoreEntry>)> done) override;
  void NameAchievement(const std::string& achievementId, games_services::LocalizedText name) override;
  void NameLeaderboard(const std::string& leaderboardId, games_services::LocalizedText name) override;
  void ShowAchievementsScreen() override;
  void ShowLeaderboardsScreen() override;

  // Main thread, every frame (also while an overlay holds the app).
  void Tick(double now);
  // Cuts off the requests under way (their answers never come) and lets the
  // device file's last write finish.
  void Stop();

  // --- for the client's own screens: each `done` runs on the main thread
  // from Tick; `ok` false with the server's error code ("" when it could not
  // be reached or its answer was refused).
  void LoadAccount(std::function<void(bool ok, std::string name, std::string error)> done);
  void SetDisplayName(const std::string& name, std::function<void(bool ok, std::string name, std::string error)> done);
  void MakeLinkCode(std::function<void(bool ok, LinkCode code, std::string error)> done);
  // Joins the account of `code`: this device's later commits, scores and
  // screens are that account's.
  void JoinWithCode(const std::string& code, std::function<void(bool ok, std::string error)> done);
  void LoadAchievements(std::function<void(bool ok, std::vector<AchievementState>)> done);
  void LoadBoard(const std::string& leaderboardId, std::function<void(bool ok, std::vector<games_services::ScoreEntry>)> done);

  // --- what tests look at
  const DeviceState& state() const { return state_; }
  // Commits, scores and progress kept on the device and not yet on the server.
  size_t unsent() const { return state_.commits.size() + state_.scores.size() + state_.progress.size(); }
  size_t inFlight() const { return inFlight_.size(); }
  // Every version of a saved game the server has shown this client (its
  // commits' and the newer ones of conflicts), in the order heard.
  const std::vector<uint64_t>& versionsHeard() const { return versionsHeard_; }
  OnlinePanel* screenOnTop() const;
  const std::vector<std::pair<std::string, games_services::LocalizedText>>& achievementNames() const {
    return achievementNames_;
  }
  std::string LeaderboardTitle(const std::string& id) const;
  const std::vector<std::string>& leaderboardIds() const { return leaderboardIds_; }

 private:
  // What came back, as the client acts on it.
  struct Reply {
    enum class Kind {
      Ok,            // 2xx
      Conflict,      // 409
      Unauthorized,  // 401
      Refused,       // another 4xx, or an answer too large: sending it again changes nothing
      Retry,         // no answer, 429, 5xx: the server may take it later
    } kind = Kind::Retry;
    long status = 0;
    std::string body;
    std::string code;  // the server's error code
    std::string why;   // for the log
  };
  using Then = std::function<void(const Reply&)>;

  // The request as it is; `then` runs on the main thread from Tick.
  // `timeout` 0: the settings' limit.
  void Raw(const std::string& method, const std::string& path, const std::string& body, bool withToken, Then then,
           double timeout = 0);
  // With a session: made first when there is none, renewed once on a 401.
  void Authed(const std::string& method, const std::string& path, const std::string& body, Then then,
              bool renewed = false, double timeout = 0);
  // The limit of a read the game waits for at its start (the list, the open)
  // when the device could answer it itself: the start never waits long for a
  // server that does not answer.
  double DeviceReadLimit() const;
  // Runs `go` once a session is held (null) or could not be had (the reply).
  void WithSession(std::function<void(const Reply*)> go, double timeout = 0);
  void SignIn(bool silent, std::function<void(games_services::SignInStatus)> done);
  void TookSession(const Session& s);
  // Hands an answer to the game (a later frame).
  static void Answer(std::function<void()> answer);
  // A refused answer's one line.
  void Refused(const std::string& what, const std::string& why) const;

  // The device file: written on the disk lane; `then` from Tick once it is.
  void Persist(std::function<void()> then = {});
  void EnsureDevice();
  games_services::SavedGame DeviceView(const std::string& name) const;
  static games_services::SavedGame Game(const SaveMeta& m);

  // The outbox.
  void Pump();
  void UploadCommit(const std::string& name);
  void UploadScore(const std::string& id);
  void UploadProgress(const std::string& id);
  void Answered();  // the server answered: what waits goes up now
  void Backoff();

  void OpenScreen(bool achievements);

  Options options_;
  std::shared_ptr<HttpClient> http_;
  std::unique_ptr<TaskLane> disk_;
  std::string path_;  // the device file, or empty
  DeviceState state_;
  bool activated_ = false, debugLog_ = false, signedIn_ = false, stopped_ = false;
  std::set<std::string> fresh_;  // saved games read from the server in this run
  bool signingIn_ = false;
  std::vector<std::function<void(const Reply*)>> sessionWaiters_;
  bool uploading_ = false;
  double now_ = 0, retryAt_ = 0, delay_ = 0;
  std::set<uint64_t> inFlight_;
  bool writeFailed_ = false;
  std::vector<uint64_t> versionsHeard_;

  // Handed over by other threads, run by Tick.
  std::mutex inboxMutex_;
  std::vector<std::function<void()>> inbox_;
  void Deliver(std::function<void()> fn);

  Handle<OnlinePanel> screen_;
  std::vector<std::pair<std::string, games_services::LocalizedText>> achievementNames_;
  std::map<std::string, games_services::LocalizedText> leaderboardNames_;
  std::vector<std::string> leaderboardIds_;  // every board the game named or reported to
};

}  // namespace wz::online

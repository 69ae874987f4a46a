#pragma once
// The desktop games-services client (see games_services.h). Its cloud is a
// CloudFolder: "gamesServices.cloudDir", else "cloud" in the data folder, so
// two data folders pointed at one folder play as two devices of one account
// ("gamesServices.account"). File work runs on the client's own thread; each
// answer comes on the main thread "gamesServices.latencySeconds" after the
// request (engine clock), in the order asked. Sign-in answers follow
// "gamesServices.signIn" (silent) and "gamesServices.interactiveSignIn";
// with "gamesServices.networkLoss" every request that needs the network
// fails. Its screens are overlays listing the folder's achievements and
// leaderboards. Every request is recorded.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/games_services.h"
#include "platform/local/cloud_folder.h"
#include "platform/local/stand_in_settings.h"
#include "platform/local/worker.h"

namespace wz::local {

class ServicesPanel;

class LocalGamesServices {
 public:
  LocalGamesServices(StandInSettings::GamesServices settings, const std::string& dataDir, bool headless);

  void EnableDebugLogging(bool on);
  void Activate();
  void SignInSilently(std::function<void(games_services::SignInStatus)> done);
  void SignInInteractively(std::function<void(games_services::SignInStatus)> done);
  bool IsSignedIn() const { return signedIn_; }
  void FetchAllSavedGames(
      games_services::DataSource source,
      std::function<void(games_services::RequestStatus, std::vector<games_services::SavedGame>)> done);
  void OpenSavedGame(const std::string& name, games_services::DataSource source,
                     games_services::ConflictStrategy strategy,
                     std::function<void(games_services::RequestStatus, games_services::SavedGame)> done);
  void ReadSavedGameData(const games_services::SavedGame& game,
                         std::function<void(games_services::RequestStatus, std::vector<uint8_t>)> done);
  void CommitSavedGame(const games_services::SavedGame& game, const games_services::SavedGameUpdate& update,
                       const std::vector<uint8_t>& data,
                       std::function<void(games_services::RequestStatus, games_services::SavedGame)> done);
  void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done);
  void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> done);
  void LoadScores(
      const std::string& leaderboardId, int top, int around,
      std::function<void(games_services::RequestStatus, std::vector<games_services::ScoreEntry>)> done);
  void ShowAchievementsScreen();
  void ShowLeaderboardsScreen();

  // Main thread, every frame: answers that are due go out.
  void Tick(double now);
  // From now on every answer goes out in the frame it is due, waiting for
  // the file work if need be, as in headless runs.
  void KeepInStep() { steady_ = true; }
  void Stop();

  StandInSettings::GamesServices& settings() { return settings_; }
  CloudFolder& cloud() { return cloud_; }
  std::vector<std::string> calls() const { return calls_; }
  ServicesPanel* screenOnTop() const { return screen_.get(); }
  // Requests asked and not yet answered.
  size_t waiting() const;

 private:
  // One request: `work` runs on the client's thread and gives the answer,
  // which runs on the main thread once it is due (through Engine::Post, or
  // straight from Tick for the client's own screens, which fill while the
  // game is held).
  struct Job {
    double due = 0;
    bool own = false;
    std::function<std::function<void()>()> work;
    std::function<void()> answer;
    bool done = false;
  };
  void Submit(bool own, std::function<std::function<void()>()> work);
  void SignIn(bool silent, std::function<void(games_services::SignInStatus)> done);
  bool Offline() const { return settings_.networkLoss; }
  // What a request asked now is refused with (the network lost, then no
  // sign-in), or Success when it may go to the cloud.
  games_services::RequestStatus Refusal() const {
    if (Offline()) return games_services::RequestStatus::TimeoutError;
    if (!signedIn_) return games_services::RequestStatus::AuthenticationError;
    return games_services::RequestStatus::Success;
  }
  // `logged`, when given, is what the debug log shows instead of `call`.
  void Record(std::string call, const std::string& logged = "");
  void OpenScreen(bool achievements);

  StandInSettings::GamesServices settings_;
  bool steady_;  // answers wait for the file work (headless runs, recorded games)
  CloudFolder cloud_;
  bool activated_ = false, debugLog_ = false, signedIn_ = false;
  std::vector<std::string> calls_;
  Handle<ServicesPanel> screen_;

  mutable std::mutex mutex_;  // the jobs, shared with the client's thread
  std::deque<std::shared_ptr<Job>> jobs_;
  Worker thread_{"games services"};
};

}  // namespace wz::local

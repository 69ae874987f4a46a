#pragma once
// The desktop games-services client (see games_services.h). Its cloud is a
// CloudFolder: "gamesServices.cloudDir", else "cloud" in the data folder, so
// two data folders pointed at one folder play as two devices of one account
// ("gamesServices.account"). File work runs on the client's own thread; each
// answer comes on the main thread "gamesServices.latencySeconds" after the
// request (engine clock), in the order asked. Sign-in answers follow
// "gamesServices.signIn" (silent) and "gamesServices.interactiveSignIn";
// with "gamesServices.networkLoss" every request that needs the network
// fails. Its screens are overlays listing the achievements the game named
// (NameAchievement) with the folder's progress on them, and the folder's
// leaderboards, in the app's language. Every request is recorded, and every
// request is answered: one that fails on the client's thread is answered with
// a failure.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/games_services.h"
#include "platform/local/cloud_folder.h"
#include "platform/local/request_queue.h"
#include "platform/stand_in_settings.h"
#include "platform/tasks.h"

namespace wz::local {

class ServicesPanel;

class LocalGamesServices final : public games_services::Service {
 public:
  // The client's file work runs on `lane` (a thread of its own when none is given).
  LocalGamesServices(StandInSettings::GamesServices settings, const std::string& dataDir, bool headless,
                     std::unique_ptr<TaskLane> lane = nullptr);

  void EnableDebugLogging(bool on) override;
  void Activate() override;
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
  // game is held). `failed` answers the request when `work` fails.
  void Submit(bool own, RequestQueue::Work work, RequestQueue::Answer failed);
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
  // The screens' rows, in the app's language of the moment.
  std::vector<std::string> AchievementRows(const std::map<std::string, double>& progress) const;
  std::vector<std::string> LeaderboardRows(
      const std::vector<std::pair<std::string, std::vector<games_services::ScoreEntry>>>& boards) const;

  StandInSettings::GamesServices settings_;
  bool steady_;  // answers wait for the file work (headless runs, recorded games)
  CloudFolder cloud_;
  bool activated_ = false, debugLog_ = false, signedIn_ = false;
  std::vector<std::string> calls_;
  Handle<ServicesPanel> screen_;
  // What the game named its achievements (in the order named) and boards.
  std::vector<std::pair<std::string, games_services::LocalizedText>> achievementNames_;
  std::map<std::string, games_services::LocalizedText> leaderboardNames_;

  RequestQueue requests_;
};

}  // namespace wz::local

#include "platform/local/local_games_services.h"

#include <chrono>

#include "platform/core/engine_impl.h"
#include "platform/local/services_panel.h"
#include "platform/local/stand_ins.h"
#include "platform/log.h"

namespace wz::local {

using namespace games_services;

namespace {
double Now() { return EngineImpl().unscaledTime; }

const char* Name(SignInStatus s) {
  switch (s) {
    case SignInStatus::Success:
      return "success";
    case SignInStatus::InternalError:
      return "internal error";
    case SignInStatus::Canceled:
      return "cancelled";
  }
  return "?";
}
}  // namespace

LocalGamesServices::LocalGamesServices(StandInSettings::GamesServices settings, const std::string& dataDir,
                                       bool headless)
    : settings_(std::move(settings)),
      steady_(headless),
      cloud_(settings_.cloudDir.empty() ? dataDir + "/cloud" : settings_.cloudDir) {}

void LocalGamesServices::Record(std::string call, const std::string& logged) {
  // The ids of leaderboards and achievements are the game's build settings:
  // the log names the request without them.
  if (debugLog_) log::Info("Local games services: {}", logged.empty() ? call : logged);
  calls_.push_back(std::move(call));
}

size_t LocalGamesServices::waiting() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void LocalGamesServices::Submit(bool own, std::function<std::function<void()>()> work) {
  auto job = std::make_shared<Job>();
  job->due = Now() + settings_.latencySeconds;
  job->own = own;
  job->work = std::move(work);
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(job);
  }
  thread_.Run([this, job] {
    std::function<void()> answer = job->work();
    std::lock_guard lock(mutex_);
    job->answer = std::move(answer);
    job->done = true;
  });
}

void LocalGamesServices::Tick(double now) {
  std::vector<std::shared_ptr<Job>> due;
  {
    std::unique_lock lock(mutex_);
    while (!jobs_.empty() && now + 1e-9 >= jobs_.front()->due) {
      if (!jobs_.front()->done) {
        // Headless runs hear every answer at its time; a window waits for
        // the file work instead of the frame.
        if (!steady_) break;
        lock.unlock();
        bool idle = thread_.WaitIdle(std::chrono::seconds(5));
        lock.lock();
        if (!idle || jobs_.empty() || !jobs_.front()->done) break;
      }
      due.push_back(jobs_.front());
      jobs_.pop_front();
    }
  }
  for (auto& job : due) {
    if (!job->answer) continue;
    if (job->own)
      job->answer();
    else
      Engine::Post(std::move(job->answer));
  }
}

void LocalGamesServices::Stop() { thread_.Stop(); }

void LocalGamesServices::EnableDebugLogging(bool on) {
  debugLog_ = on;
  Record(std::string("EnableDebugLogging(") + (on ? "on" : "off") + ")");
}

void LocalGamesServices::Activate() {
  activated_ = true;
  Record("Activate()");
}

void LocalGamesServices::SignIn(bool silent, std::function<void(SignInStatus)> done) {
  Record(silent ? "SignInSilently()" : "SignInInteractively()");
  const SignInAnswer answer = silent ? settings_.signIn : settings_.interactiveSignIn;
  SignInStatus status = SignInStatus::Success;
  if (!activated_ || Offline() || answer == SignInAnswer::Error)
    status = SignInStatus::InternalError;
  else if (answer == SignInAnswer::Cancelled)
    status = SignInStatus::Canceled;
  Submit(false, [this, status, silent, done = std::move(done)]() -> std::function<void()> {
    return [this, status, silent, done] {
      // A failed silent sign-in leaves no account signed in; a refused
      // interactive one leaves things as they were.
      if (status == SignInStatus::Success)
        signedIn_ = true;
      else if (silent)
        signedIn_ = false;
      log::Info("Local games services: sign-in as \"{}\": {}", settings_.account, Name(status));
      if (done) done(status);
    };
  });
}

void LocalGamesServices::SignInSilently(std::function<void(SignInStatus)> done) {
  SignIn(true, std::move(done));
}

void LocalGamesServices::SignInInteractively(std::function<void(SignInStatus)> done) {
  SignIn(false, std::move(done));
}

void LocalGamesServices::FetchAllSavedGames(DataSource,
                                            std::function<void(RequestStatus, std::vector<SavedGame>)> done) {
  Record("FetchAllSavedGames()");
  const RequestStatus refused = Refusal();
  const std::string account = settings_.account;
  Submit(false, [this, refused, account, done = std::move(done)]() -> std::function<void()> {
    RequestStatus status = refused;
    std::vector<SavedGame> games;
    if (status == RequestStatus::Success) {
      if (auto list = cloud_.List(account))
        games = std::move(*list);
      else
        status = RequestStatus::InternalError;
    }
    return [status, games, done] {
      if (done) done(status, games);
    };
  });
}

void LocalGamesServices::OpenSavedGame(const std::string& name, DataSource, ConflictStrategy,
                                       std::function<void(RequestStatus, SavedGame)> done) {
  Record("OpenSavedGame(" + name + ")");
  const RequestStatus refused = Refusal();
  const std::string account = settings_.account;
  Submit(false, [this, refused, account, name, done = std::move(done)]() -> std::function<void()> {
    RequestStatus status = refused;
    SavedGame game;
    if (status == RequestStatus::Success) {
      if (name.empty())
        status = RequestStatus::BadInputError;
      else if (auto opened = cloud_.Open(account, name))
        game = *opened;
      else
        status = RequestStatus::InternalError;
    }
    return [status, game, done] {
      if (done) done(status, game);
    };
  });
}

void LocalGamesServices::ReadSavedGameData(const SavedGame& game,
                                           std::function<void(RequestStatus, std::vector<uint8_t>)> done) {
  Record("ReadSavedGameData(" + game.name + ")");
  const RequestStatus refused = Refusal();
  const std::string account = settings_.account;
  Submit(false, [this, refused, account, game, done = std::move(done)]() -> std::function<void()> {
    RequestStatus status = refused;
    std::vector<uint8_t> bytes;
    if (status == RequestStatus::Success) {
      if (!game.isOpen)
        status = RequestStatus::BadInputError;
      else if (auto read = cloud_.Read(account, game))
        bytes = std::move(*read);
      else
        status = RequestStatus::InternalError;
    }
    return [status, bytes, done] {
      if (done) done(status, bytes);
    };
  });
}

void LocalGamesServices::CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update,
                                         const std::vector<uint8_t>& data,
                                         std::function<void(RequestStatus, SavedGame)> done) {
  Record("CommitSavedGame(" + game.name + ")");
  const RequestStatus refused = Refusal();
  const std::string account = settings_.account;
  Submit(false,
         [this, refused, account, game, update, data, done = std::move(done)]() -> std::function<void()> {
           RequestStatus status = refused;
           SavedGame stored = game;
           if (status == RequestStatus::Success) {
             if (!game.isOpen)
               status = RequestStatus::BadInputError;
             else if (auto committed = cloud_.Commit(account, game, update, data))
               stored = *committed;
             else
               status = RequestStatus::InternalError;
           }
           return [status, stored, done] {
             if (done) done(status, stored);
           };
         });
}

void LocalGamesServices::ReportScore(int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool)> done) {
  Record("ReportScore(" + std::to_string(score) + ", " + leaderboardId + ")",
         "ReportScore(" + std::to_string(score) + ")");
  const bool can = Refusal() == RequestStatus::Success;
  const std::string account = settings_.account, photo = settings_.photoUrl;
  Submit(
      false,
      [this, can, account, photo, score, leaderboardId, done = std::move(done)]() -> std::function<void()> {
        bool ok = can && cloud_.ReportScore(leaderboardId, account, photo, score);
        return [ok, done] {
          if (done) done(ok);
        };
      });
}

void LocalGamesServices::ReportProgress(const std::string& achievementId, double progress,
                                        std::function<void(bool)> done) {
  Record("ReportProgress(" + achievementId + ", " + std::to_string(int(progress)) + ")",
         "ReportProgress(" + std::to_string(int(progress)) + ")");
  const bool can = Refusal() == RequestStatus::Success;
  const std::string account = settings_.account;
  Submit(false,
         [this, can, account, achievementId, progress, done = std::move(done)]() -> std::function<void()> {
           bool ok = can && cloud_.ReportProgress(account, achievementId, progress);
           return [ok, done] {
             if (done) done(ok);
           };
         });
}

void LocalGamesServices::LoadScores(const std::string& leaderboardId, int top, int around,
                                    std::function<void(RequestStatus, std::vector<ScoreEntry>)> done) {
  Record("LoadScores(" + leaderboardId + ")", "LoadScores()");
  const RequestStatus refused = Refusal();
  const std::string account = settings_.account;
  Submit(false,
         [this, refused, account, leaderboardId, top, around,
          done = std::move(done)]() -> std::function<void()> {
           RequestStatus status = refused;
           std::vector<ScoreEntry> entries;
           if (status == RequestStatus::Success) {
             if (auto scores = cloud_.Scores(leaderboardId, account, top, around))
               entries = std::move(*scores);
             else
               status = RequestStatus::InternalError;
           }
           return [status, entries, done] {
             if (done) done(status, entries);
           };
         });
}

void LocalGamesServices::ShowAchievementsScreen() {
  Record("ShowAchievementsScreen()");
  OpenScreen(true);
}

void LocalGamesServices::ShowLeaderboardsScreen() {
  Record("ShowLeaderboardsScreen()");
  OpenScreen(false);
}

void LocalGamesServices::OpenScreen(bool achievements) {
  if (ServicesPanel* open = screen_.get()) open->Close();
  ServicesPanel* panel = ServicesPanel::Open(achievements, settings_.account);
  screen_ = panel;
  if (Refusal() != RequestStatus::Success) {
    panel->ShowMessage(Offline() ? "The games services cannot be reached." : "Not signed in.");
    return;
  }
  const std::string account = settings_.account;
  Handle<ServicesPanel> target(panel);
  Submit(true, [this, achievements, account, target]() -> std::function<void()> {
    std::vector<std::string> rows;
    bool ok = true;
    if (achievements) {
      if (auto all = cloud_.Achievements(account)) {
        // Numbered in the order of their ids: the ids are the game's settings, not names.
        int n = 0;
        for (auto& [id, progress] : *all) {
          std::string name = "Achievement " + std::to_string(++n);
          rows.push_back(progress >= 100 ? name + "   unlocked"
                                         : name + "   " + std::to_string(int(progress)) + " %");
        }
      } else {
        ok = false;
      }
    } else {
      rows = ServicesPanel::LeaderboardRows(cloud_, account);
    }
    return [target, rows, ok] {
      if (ServicesPanel* p = target.get()) {
        if (ok)
          p->ShowRows(rows);
        else
          p->ShowMessage("The games services cannot be reached.");
      }
    };
  });
}

}  // namespace wz::local

namespace wz::games_services {
namespace {
local::LocalGamesServices& Client() { return local::Current().gamesServices(); }
}  // namespace
void EnableDebugLogging(bool on) { Client().EnableDebugLogging(on); }
void Activate() { Client().Activate(); }
void SignInSilently(std::function<void(SignInStatus)> done) { Client().SignInSilently(std::move(done)); }
void SignInInteractively(std::function<void(SignInStatus)> done) {
  Client().SignInInteractively(std::move(done));
}
bool IsSignedIn() { return Client().IsSignedIn(); }
void FetchAllSavedGames(DataSource source, std::function<void(RequestStatus, std::vector<SavedGame>)> done) {
  Client().FetchAllSavedGames(source, std::move(done));
}
void OpenSavedGame(const std::string& name, DataSource source, ConflictStrategy strategy,
                   std::function<void(RequestStatus, SavedGame)> done) {
  Client().OpenSavedGame(name, source, strategy, std::move(done));
}
void ReadSavedGameData(const SavedGame& game, std::function<void(RequestStatus, std::vector<uint8_t>)> done) {
  Client().ReadSavedGameData(game, std::move(done));
}
void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                     std::function<void(RequestStatus, SavedGame)> done) {
  Client().CommitSavedGame(game, update, data, std::move(done));
}
PlayedTime PlayedTimeOf(const SavedGame& game) { return game.playedTime; }
void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) {
  Client().ReportScore(score, leaderboardId, std::move(done));
}
void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> done) {
  Client().ReportProgress(achievementId, progress, std::move(done));
}
void LoadScores(const std::string& leaderboardId, int top, int around,
                std::function<void(RequestStatus, std::vector<ScoreEntry>)> done) {
  Client().LoadScores(leaderboardId, top, around, std::move(done));
}
void ShowAchievementsScreen() { Client().ShowAchievementsScreen(); }
void ShowLeaderboardsScreen() { Client().ShowLeaderboardsScreen(); }
}  // namespace wz::games_services

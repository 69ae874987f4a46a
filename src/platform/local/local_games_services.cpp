/*
 * Plays a games-services client out of the settings and a cloud folder. A request is recorded,
 * judged on the main thread against the network and sign-in state, and handed to Submit with
 * copies of what its work needs. The work runs on the queue's thread and gives back an answer,
 * which Tick lets out on the main thread once it is due, so nothing is answered unless Tick keeps
 * being called. The sign-in state changes only inside a sign-in's answer: a request asked before
 * that answer has run is still refused. The two screens use the same queue, but their answers run
 * directly from Tick.
 */
#include "platform/local/local_games_services.h"

#include <chrono>
#include <optional>

#include "platform/engine.h"
#include "platform/local/services_panel.h"
#include "platform/local/stand_in_texts.h"
#include "platform/log.h"

namespace wz::local {

using namespace games_services;

namespace {
double Now() { return Time::unscaledTimeExact(); }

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

// The answer that hands `done` these values on the main thread.
template <class... A>
RequestQueue::Answer Calling(std::function<void(A...)> done, std::type_identity_t<A>... values) {
  // A is deduced from `done` alone, since type_identity_t keeps the values out of deduction; that
  // is what lets callers pass {} for an empty list or game. The values are moved out when the
  // answer runs, so an answer is good for one call.
  return [done = std::move(done), values...]() mutable {
    if (done) done(std::move(values)...);
  };
}
}  // namespace

// cloud_ and requests_ are built after settings_ because the class declares them in that order, so
// reading settings_ here is sound where the moved-from parameter would not be. requests_ is
// declared last and so is destroyed first, ahead of the cloud_ its work uses.
LocalGamesServices::LocalGamesServices(StandInSettings::GamesServices settings, const std::string& dataDir,
                                       bool headless, std::unique_ptr<TaskLane> lane)
    : settings_(std::move(settings)),
      steady_(headless),
      cloud_(settings_.cloudDir.empty() ? dataDir + "/cloud" : settings_.cloudDir),
      requests_("games services", std::move(lane)) {}

void LocalGamesServices::Record(std::string call, const std::string& logged) {
  // The ids of leaderboards and achievements are the game's build settings:
  // the log names the request without them.
  if (debugLog_) log::Info("Local games services: {}", logged.empty() ? call : logged);
  // The record keeps the ids that the log leaves out: ReportScore(50, abc) is stored whole and
  // logged as ReportScore(50). The move comes last because the log line still reads `call`.
  calls_.push_back(std::move(call));
}

size_t LocalGamesServices::waiting() const { return requests_.waiting(); }

// The due time is fixed when the request is asked, not when its work ends: asked at 10.0 with a
// latency of 0.5, it is due at 10.5. Tick must therefore be given a time from the same clock as
// Now().
void LocalGamesServices::Submit(bool own, RequestQueue::Work work, RequestQueue::Answer failed) {
  requests_.Submit(Now() + settings_.latencySeconds, std::move(work), std::move(failed), own);
}

void LocalGamesServices::Tick(double now) {
  // Headless runs and recorded games hear every answer at its time, waiting
  // for its file work if need be; a window that records nothing hears it at
  // the first frame after the work is done, so no frame waits for the disk.
  for (RequestQueue::Due& due : requests_.TakeDue(now, steady_)) {
    // An own answer runs here and now, while the others wait their turn in Engine::Post, so a
    // screen may fill ahead of a game answer that was taken before it.
    if (due.own)
      due.answer();
    else
      Engine::Post(std::move(due.answer));
  }
}

void LocalGamesServices::Stop() { requests_.Stop(); }

void LocalGamesServices::EnableDebugLogging(bool on) {
  // Set before the call is recorded, so switching the log on is itself logged and switching it off
  // is not.
  debugLog_ = on;
  Record(std::string("EnableDebugLogging(") + (on ? "on" : "off") + ")");
}

void LocalGamesServices::Activate() {
  // SignIn reads this at the moment it is asked, so activating later does not help a sign-in
  // already under way.
  activated_ = true;
  Record("Activate()");
}

void LocalGamesServices::SignIn(bool silent, std::function<void(SignInStatus)> done) {
  Record(silent ? "SignInSilently()" : "SignInInteractively()");
  const SignInAnswer answer = silent ? settings_.signIn : settings_.interactiveSignIn;
  SignInStatus status = SignInStatus::Success;
  // The outcome is settled at the time of asking, and the first test wins: with the network lost,
  // an answer set to Cancelled still comes out as InternalError.
  if (!activated_ || Offline() || answer == SignInAnswer::Error)
    status = SignInStatus::InternalError;
  else if (answer == SignInAnswer::Cancelled)
    status = SignInStatus::Canceled;
  // Makes the answer for a given status. It is called for the work's own answer and again for the
  // failure answer, so the inner function copies `done` instead of moving it away.
  auto answerWith = [this, silent, done = std::move(done)](SignInStatus status) -> RequestQueue::Answer {
    return [this, status, silent, done] {
      // A failed silent sign-in leaves no account signed in; a refused
      // interactive one leaves things as they were.
      if (status == SignInStatus::Success)
        signedIn_ = true;
      else if (silent)
        signedIn_ = false;
      log::Info("Local games services: sign-in as \"{}\": {}", settings_.account, Name(status));
      // signedIn_ is already up to date here, so after a success `done` can ask for saved games at
      // once without being refused for want of a sign-in.
      if (done) done(status);
    };
  };
  // The work touches no files; it goes through the queue so that the answer waits out the latency
  // and keeps its place among the other requests.
  Submit(
      false, [answerWith, status] { return answerWith(status); }, answerWith(SignInStatus::InternalError));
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
  // The refusal and the account are read on the main thread and captured by value, because
  // signedIn_ and settings_ can change there while the work runs on the queue's thread. What
  // happens after the asking, such as a sign-in, no longer alters this request. The other cloud
  // requests do the same.
  const RequestStatus refused = Refusal();
  const std::string account = settings_.account;
  Submit(
      false,
      [this, refused, account, done] {
        // A refused request still travels through the queue and skips only the cloud, so its
        // answer comes after the latency like a successful one.
        RequestStatus status = refused;
        std::vector<SavedGame> games;
        if (status == RequestStatus::Success) {
          if (auto list = cloud_.List(account))
            games = std::move(*list);
          else
            status = RequestStatus::InternalError;
        }
        return Calling(done, status, std::move(games));
      },
      Calling(done, RequestStatus::InternalError, {}));
}

void LocalGamesServices::OpenSavedGame(const std::string& name, DataSource, ConflictStrategy,
                                       std::function<void(RequestStatus, SavedGame)> done) {
  Record("OpenSavedGame(" + name + ")");
  const RequestStatus refused = Refusal();
  const std::string account = settings_.account;
  Submit(
      false,
      [this, refused, account, name, done] {
        RequestStatus status = refused;
        SavedGame game;
        // The refusal goes before the check of the name: an empty name asked while signed out
        // gives AuthenticationError, not BadInputError.
        if (status == RequestStatus::Success) {
          if (name.empty())
            status = RequestStatus::BadInputError;
          else if (auto opened = cloud_.Open(account, name))
            game = *opened;
          else
            status = RequestStatus::InternalError;
        }
        return Calling(done, status, std::move(game));
      },
      Calling(done, RequestStatus::InternalError, {}));
}

void LocalGamesServices::ReadSavedGameData(const SavedGame& game,
                                           std::function<void(RequestStatus, std::vector<uint8_t>)> done) {
  Record("ReadSavedGameData(" + game.name + ")");
  const RequestStatus refused = Refusal();
  const std::string account = settings_.account;
  Submit(
      false,
      [this, refused, account, game, done] {
        RequestStatus status = refused;
        std::vector<uint8_t> bytes;
        // The isOpen flag of the caller's own copy decides; a game that is not open is turned away
        // before the cloud is asked to read.
        if (status == RequestStatus::Success) {
          if (!game.isOpen)
            status = RequestStatus::BadInputError;
          else if (auto read = cloud_.Read(account, game))
            bytes = std::move(*read);
          else
            status = RequestStatus::InternalError;
        }
        return Calling(done, status, std::move(bytes));
      },
      Calling(done, RequestStatus::InternalError, {}));
}

void LocalGamesServices::CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update,
                                         const std::vector<uint8_t>& data,
                                         std::function<void(RequestStatus, SavedGame)> done) {
  Record("CommitSavedGame(" + game.name + ")");
  const RequestStatus refused = Refusal();
  const std::string account = settings_.account;
  // The game, the update and the bytes are copied into the work, so the caller may change or free
  // its buffers as soon as this returns.
  Submit(
      false,
      [this, refused, account, game, update, data, done] {
        RequestStatus status = refused;
        // Starts as the caller's game, so a refused or failed commit hands that back unchanged;
        // only a successful one replaces it with what the cloud returned.
        SavedGame stored = game;
        if (status == RequestStatus::Success) {
          if (!game.isOpen)
            status = RequestStatus::BadInputError;
          else if (auto committed = cloud_.Commit(account, game, update, data))
            stored = *committed;
          else
            status = RequestStatus::InternalError;
        }
        return Calling(done, status, std::move(stored));
      },
      Calling(done, RequestStatus::InternalError, game));
}

void LocalGamesServices::ReportScore(int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool)> done) {
  Record("ReportScore(" + std::to_string(score) + ", " + leaderboardId + ")",
         "ReportScore(" + std::to_string(score) + ")");
  // The answer is a plain yes or no, so a lost network, a missing sign-in and a failed write all
  // come out as false. When `can` is false the && below keeps the cloud from being called.
  const bool can = Refusal() == RequestStatus::Success;
  const std::string account = settings_.account, photo = settings_.photoUrl;
  Submit(
      false,
      [this, can, account, photo, score, leaderboardId, done] {
        return Calling(done, can && cloud_.ReportScore(leaderboardId, account, photo, score));
      },
      Calling(done, false));
}

void LocalGamesServices::ReportProgress(const std::string& achievementId, double progress,
                                        std::function<void(bool)> done) {
  // The fraction is dropped in the record only: a progress of 33.7 is recorded as 33, while the
  // cloud is given 33.7.
  Record("ReportProgress(" + achievementId + ", " + std::to_string(int(progress)) + ")",
         "ReportProgress(" + std::to_string(int(progress)) + ")");
  const bool can = Refusal() == RequestStatus::Success;
  const std::string account = settings_.account;
  Submit(
      false,
      [this, can, account, achievementId, progress, done] {
        return Calling(done, can && cloud_.ReportProgress(account, achievementId, progress));
      },
      Calling(done, false));
}

void LocalGamesServices::LoadScores(const std::string& leaderboardId, int top, int around,
                                    std::function<void(RequestStatus, std::vector<ScoreEntry>)> done) {
  // `top` and `around` are left out of the record and the log; they go unchanged to cloud_.Scores.
  Record("LoadScores(" + leaderboardId + ")", "LoadScores()");
  const RequestStatus refused = Refusal();
  const std::string account = settings_.account;
  Submit(
      false,
      [this, refused, account, leaderboardId, top, around, done] {
        RequestStatus status = refused;
        std::vector<ScoreEntry> entries;
        if (status == RequestStatus::Success) {
          if (auto scores = cloud_.Scores(leaderboardId, account, top, around))
            entries = std::move(*scores);
          else
            status = RequestStatus::InternalError;
        }
        return Calling(done, status, std::move(entries));
      },
      Calling(done, RequestStatus::InternalError, {}));
}

void LocalGamesServices::ShowAchievementsScreen() {
  Record("ShowAchievementsScreen()");
  OpenScreen(true);
}

void LocalGamesServices::ShowLeaderboardsScreen() {
  Record("ShowLeaderboardsScreen()");
  OpenScreen(false);
}

// Naming an id again replaces its text in place, so its row keeps its position: naming a, b and
// then a once more still lists a before b. The screen's order rests on this list.
void LocalGamesServices::NameAchievement(const std::string& achievementId, LocalizedText name) {
  for (auto& [id, known] : achievementNames_)
    if (id == achievementId) {
      known = std::move(name);
      return;
    }
  achievementNames_.emplace_back(achievementId, std::move(name));
}

void LocalGamesServices::NameLeaderboard(const std::string& leaderboardId, LocalizedText name) {
  // A map will do here, unlike for achievements, because the order of the boards comes from the
  // cloud folder.
  leaderboardNames_[leaderboardId] = std::move(name);
}

// Shows the panel at once and fills it later. An earlier screen that is still open is closed
// first, so screen_ refers to one panel at a time.
void LocalGamesServices::OpenScreen(bool achievements) {
  if (ServicesPanel* open = screen_.get()) open->Close();
  ServicesPanel* panel = ServicesPanel::Open(achievements, settings_.account);
  screen_ = panel;
  // When refused, the panel gets its message straight away and nothing is queued. Refusal tests
  // the network first, so if the client is not offline the reason can only be the missing sign-in.
  if (Refusal() != RequestStatus::Success) {
    panel->ShowMessage(Text(Offline() ? StandInText::Unreachable : StandInText::NotSignedIn));
    return;
  }
  const std::string account = settings_.account;
  // A handle instead of a bare pointer, since the player may close the panel before the answer
  // comes; both answers below then find nothing and do no more.
  Handle<ServicesPanel> target(panel);
  // The folder is read on the client's thread; the rows are written on the
  // main thread, in the language of the moment they are shown.
  Submit(true, [this, achievements, account, target]() -> std::function<void()> {
    std::optional<std::map<std::string, double>> progress;
    std::vector<std::pair<std::string, std::vector<ScoreEntry>>> boards;
    bool ok = true;
    if (achievements) {
      progress = cloud_.Achievements(account);
      ok = progress.has_value();
    } else {
      // Up to this point the two screens differ in failure: a board whose scores cannot be read is
      // left out and `ok` stays true, while unreadable achievements turn the whole screen into a
      // message. 5 and 2 are passed as LoadScores passes `top` and `around`.
      for (const std::string& id : cloud_.LeaderboardIds())
        if (auto scores = cloud_.Scores(id, account, 5, 2)) boards.emplace_back(id, std::move(*scores));
    }
    // `progress` is dereferenced only for achievements and only when `ok`, which is exactly when
    // it holds a value.
    return [this, target, achievements, progress = std::move(progress), boards = std::move(boards), ok] {
      ServicesPanel* p = target.get();
      if (!p) return;
      if (!ok)
        p->ShowMessage(Text(StandInText::Unreachable));
      else
        p->ShowRows(achievements ? AchievementRows(*progress) : LeaderboardRows(boards));
    };
  }, [this, target] {
    if (ServicesPanel* p = target.get()) p->ShowMessage(Text(StandInText::Unreachable));
  });
}

// Lists the named achievements first, in the order they were named, and then the rest in id order.
// A tab parts the title from the state. No progress, or 0 and below, counts as locked, 100 and
// above as unlocked, and 55.9 reads as "55 %".
std::vector<std::string> LocalGamesServices::AchievementRows(const std::map<std::string, double>& progress) const {
  auto state = [](const double* p) {
    if (!p || *p <= 0) return Text(StandInText::Locked);
    if (*p >= 100) return Text(StandInText::Unlocked);
    return std::to_string(int(*p)) + " %";
  };
  std::vector<std::string> rows;
  for (const auto& [id, name] : achievementNames_) {
    auto it = progress.find(id);
    std::string shown = InAppLanguage(name);
    // Without a name in the app's language the row falls back to the id.
    rows.push_back((shown.empty() ? id : shown) + "\t" + state(it == progress.end() ? nullptr : &it->second));
  }
  // Progress on achievements the game never named: numbered, since their
  // ids are the game's settings.
  int n = 0;
  // Only unnamed achievements raise the number, so they count 1, 2, 3 however many named ones lie
  // between them.
  for (const auto& [id, p] : progress) {
    bool named = false;
    for (const auto& entry : achievementNames_) named = named || entry.first == id;
    if (named) continue;
    rows.push_back(Text(StandInText::AchievementNumber, std::to_string(++n)) + "\t" + state(&p));
  }
  return rows;
}

std::vector<std::string> LocalGamesServices::LeaderboardRows(
    const std::vector<std::pair<std::string, std::vector<ScoreEntry>>>& boards) const {
  std::vector<std::string> rows;
  int n = 0;
  for (const auto& [id, scores] : boards) {
    // Counts named boards too, unlike the achievements: if the first board is named and the second
    // is not, the second is titled as number 2.
    ++n;
    // Named by the game, else numbered (the ids are the game's settings).
    auto named = leaderboardNames_.find(id);
    std::string title = named == leaderboardNames_.end() ? "" : InAppLanguage(named->second);
    // A single board without a name gets no title row, as there is nothing to tell it apart from.
    if (title.empty() && boards.size() > 1) title = Text(StandInText::LeaderboardNumber, std::to_string(n));
    if (!title.empty()) rows.push_back(title);
    // Rank 3 with a score of 1200 gives "  3.  ", the player's name, the mark for this player if
    // it applies, a tab and 1200.
    for (const ScoreEntry& s : scores)
      rows.push_back("  " + std::to_string(s.rank) + ".  " + s.playerName +
                     (s.isThisPlayer ? " (" + Text(StandInText::You) + ")" : "") + "\t" +
                     std::to_string(s.score));
  }
  return rows;
}

}  // namespace wz::local

// The games services' cloud folder as another device may have left it: its
// version files, leaderboards and achievements, and their names. The input
// is the folder's files (see fuzz::SplitParts; a part "@account" names the
// signed-in account, as the stand-in settings would). A fresh engine signs
// in and asks what the game asks: the saved games, the game's saved game
// opened, read and committed, each listed saved game opened and read, a
// score reported and the board loaded, an achievement reported, and the
// services' own screens. The oracle: every request is answered exactly
// once; nothing is written outside the folder nor as a link; a commit that
// succeeded reads back as committed; a reported score is on the board.
#include <chrono>
#include <optional>
#include <type_traits>

#include "platform/games_services.h"
#include "platform/json.h"
#include "platform/local/local_games_services.h"
#include "platform/local/services_panel.h"
#include "services/google_play_manager.h"
#include "support/fuzz_support.h"
#include "support/stand_in_engine.h"

namespace {

namespace fs = std::filesystem;
namespace gs = wz::games_services;
using gs::RequestStatus;
using gs::SavedGame;

// Requests asked and answers heard.
struct Answers {
  int asked = 0, heard = 0;
  template <class... A>
  std::function<void(A...)> Take(std::type_identity_t<std::function<void(A...)>> then) {
    ++asked;
    auto seen = std::make_shared<bool>(false);
    return [this, seen, then](A... args) {
      fuzz::Check(!*seen, "a games-services request was answered twice");
      *seen = true;
      ++heard;
      if (then) then(args...);
    };
  }
};

// Frames until every request asked so far is answered (a few frames each at
// no latency); a request left unanswered keeps the game waiting for ever.
void AwaitAll(test::StandInEngine& engine, const Answers& answers, const char* what) {
  for (int frame = 0; frame < 600 && answers.heard < answers.asked; ++frame) engine.Frame();
  if (answers.heard < answers.asked) fuzz::Fail(std::string("a request was never answered: ") + what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int quiet = (fuzz::QuietLog(), 0);
  (void)quiet;
  const fs::path sandbox = fs::path(fuzz::Scratch()) / "sandbox";
  const fs::path cloud = sandbox / "cloud";
  fs::remove_all(sandbox);
  fs::create_directories(cloud);

  std::string account = "Player";
  for (const fuzz::Part& part : fuzz::SplitParts(std::string_view(reinterpret_cast<const char*>(data), size))) {
    if (part.name == "@account") {
      if (!part.bytes.empty()) account = part.bytes;
      continue;
    }
    if (std::string rel = fuzz::SafeRelative(part.name); !rel.empty()) fuzz::TryWriteFile(cloud / rel, part.bytes);
  }
  wz::json::Json settings = {{"gamesServices", {{"cloudDir", cloud.string()}, {"latencySeconds", 0}}}};
  settings["gamesServices"]["account"] = account;
  test::StandInEngine engine(settings.dump(-1, ' ', false, wz::json::Json::error_handler_t::replace));
  fuzz::QuietLog();
  const std::string& board = GooglePlayManager::LeaderboardId();
  const std::string achievement = GooglePlayManager::ACHIEVS()[0];
  Answers answers;

  gs::Activate();
  gs::SignInSilently(answers.Take<gs::SignInStatus>({}));
  AwaitAll(engine, answers, "sign-in");
  if (!gs::IsSignedIn()) return 0;  // an account name the settings refuse

  std::vector<SavedGame> listed;
  gs::FetchAllSavedGames(gs::DataSource::ReadNetworkOnly,
                         answers.Take<RequestStatus, std::vector<SavedGame>>(
                             [&](RequestStatus s, std::vector<SavedGame> games) {
                               if (s == RequestStatus::Success) listed = std::move(games);
                             }));
  std::optional<SavedGame> opened;
  gs::OpenSavedGame(GooglePlayManager::GOOGLE_DEFAULT_SAVED_GAME_NAME, gs::DataSource::ReadCacheOrNetwork,
                    gs::ConflictStrategy::UseLongestPlaytime,
                    answers.Take<RequestStatus, SavedGame>([&](RequestStatus s, SavedGame g) {
                      if (s == RequestStatus::Success) opened = g;
                    }));
  AwaitAll(engine, answers, "list and open");

  const std::vector<uint8_t> bundle = {'{', '"', 'p', '"', ':', '1', '}'};
  std::optional<SavedGame> stored;
  if (opened) {
    gs::ReadSavedGameData(*opened, answers.Take<RequestStatus, std::vector<uint8_t>>({}));
    gs::SavedGameUpdate update{opened->playedTime + std::chrono::seconds(60), "Saved by the fuzzer"};
    gs::CommitSavedGame(*opened, update, bundle, answers.Take<RequestStatus, SavedGame>([&](RequestStatus s, SavedGame g) {
                          if (s == RequestStatus::Success) stored = g;
                        }));
  }
  // Saved games named by other devices' files: opened and read by those names.
  for (size_t i = 0; i < listed.size() && i < 4; ++i)
    gs::OpenSavedGame(listed[i].name, gs::DataSource::ReadCacheOrNetwork, gs::ConflictStrategy::UseLongestPlaytime,
                      answers.Take<RequestStatus, SavedGame>([&](RequestStatus s, SavedGame g) {
                        if (s == RequestStatus::Success)
                          gs::ReadSavedGameData(g, answers.Take<RequestStatus, std::vector<uint8_t>>({}));
                      }));
  bool reported = false;
  gs::ReportScore(4820, board, answers.Take<bool>([&](bool ok) { reported = ok; }));
  gs::ReportProgress(achievement, 50, answers.Take<bool>({}));
  AwaitAll(engine, answers, "read, commit, open by name, report");

  if (stored) {
    std::optional<std::vector<uint8_t>> back;
    gs::ReadSavedGameData(*stored, answers.Take<RequestStatus, std::vector<uint8_t>>(
                                       [&](RequestStatus s, std::vector<uint8_t> bytes) {
                                         if (s == RequestStatus::Success) back = std::move(bytes);
                                       }));
    AwaitAll(engine, answers, "read back the commit");
    fuzz::Check(back == bundle, "a commit that succeeded does not read back as committed");
  }
  std::optional<std::vector<gs::ScoreEntry>> scores;
  gs::LoadScores(board, 3, 2, answers.Take<RequestStatus, std::vector<gs::ScoreEntry>>(
                                  [&](RequestStatus s, std::vector<gs::ScoreEntry> entries) {
                                    if (s == RequestStatus::Success) scores = std::move(entries);
                                  }));
  AwaitAll(engine, answers, "load the scores");
  if (reported) {
    bool onBoard = false;
    if (scores)
      for (const gs::ScoreEntry& e : *scores) onBoard = onBoard || (e.isThisPlayer && e.score >= 4820);
    fuzz::Check(onBoard, "a reported score is not on the board");
  }

  // The services' own screens read the folder on the client's thread too.
  wz::local::LocalGamesServices& client = wz::local::Current().gamesServices();
  for (bool achievements : {true, false}) {
    achievements ? gs::ShowAchievementsScreen() : gs::ShowLeaderboardsScreen();
    for (int frame = 0; frame < 30; ++frame) engine.Frame();
    if (wz::local::ServicesPanel* panel = client.screenOnTop()) panel->Close();
    engine.Frame();
  }

  if (std::string stray = fuzz::StrayEntry(sandbox); !stray.empty()) fuzz::Fail(stray);
  for (const auto& entry : fs::directory_iterator(sandbox))
    fuzz::Check(entry.path() == cloud, entry.path().string() + " was written beside the cloud folder");
  return 0;
}

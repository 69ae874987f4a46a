// The desktop games-services client through a real headless engine: every
// request answered once on the main thread after its latency, sign-in and
// network loss as the settings say, two data folders sharing one cloud, and
// the services' screens over the game. The suite's name starts with
// "Threaded": CI runs it under ThreadSanitizer too.
#include "platform/games_services.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/local/local_games_services.h"
#include "platform/local/services_panel.h"
#include "platform/overlay.h"
#include "support/stand_in_engine.h"
#include "support/temp_dir.h"

namespace wz::games_services {
namespace {

// One frame at 60 a second; the screen tests advance by two of these to let a close take effect.
constexpr float kFrame = 1.f / 60;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class ThreadedGamesServicesTest : public ::testing::Test {
 protected:
  // May be called again within a test: the new engine gets the same cloud directory, so it acts as
  // another device. The argument is a piece of JSON without outer braces, appended to the settings
  // after a comma.
  void Start(const std::string& gamesServices = "") {
    // The old engine has to be gone before the new one is built; the assignment alone would
    // construct the second while the first still lived.
    game.reset();
    game = std::make_unique<test::StandInEngine>(R"({"gamesServices": {"cloudDir": ")" + cloud.path() +
                                                 R"(", "latencySeconds": 0.5)" +
                                                 (gamesServices.empty() ? "" : ", " + gamesServices) + "}}");
    // Requests made before activation fail, so each test that uses Start begins past that point.
    Activate();
  }
  // Belongs to the current engine, so a reference kept across another Start would dangle; ask for
  // it again instead.
  local::LocalGamesServices& client() { return game->standIns().gamesServices(); }
  // The callback writes to locals, so the answer has to arrive before the function returns: 0.6
  // seconds is just past the latency of 0.5. The separate flag is needed because InternalError,
  // the starting value, is also a possible answer.
  SignInStatus SignIn() {
    SignInStatus got = SignInStatus::InternalError;
    bool done = false;
    SignInSilently([&](SignInStatus s) {
      got = s;
      done = true;
    });
    game->Advance(0.6f);
    EXPECT_TRUE(done);
    return got;
  }
  // Runs the clock past the latency before returning, as SignIn does. The status is checked inside
  // the callback, and the flag proves that the callback ran at all.
  SavedGame Open(const std::string& name, RequestStatus expected = RequestStatus::Success) {
    SavedGame got;
    bool done = false;
    OpenSavedGame(name, DataSource::ReadCacheOrNetwork, ConflictStrategy::UseLongestPlaytime,
                  [&](RequestStatus s, SavedGame g) {
                    EXPECT_EQ(s, expected) << name;
                    got = g;
                    done = true;
                  });
    game->Advance(0.6f);
    EXPECT_TRUE(done);
    return got;
  }
  std::string Read(const SavedGame& g) {
    std::string text;
    ReadSavedGameData(g, [&](RequestStatus s, std::vector<uint8_t> b) {
      EXPECT_EQ(s, RequestStatus::Success);
      text.assign(b.begin(), b.end());
    });
    game->Advance(0.6f);
    return text;
  }
  // Takes seconds and hands on milliseconds. The fixed description is what the test with two
  // devices looks for in its listing.
  void Commit(const SavedGame& g, int seconds, const std::string& data) {
    bool done = false;
    CommitSavedGame(g, {PlayedTime(seconds * 1000), "Saved at noon"}, Bytes(data),
                    [&](RequestStatus s, SavedGame) {
                      EXPECT_EQ(s, RequestStatus::Success);
                      done = true;
                    });
    game->Advance(0.6f);
    EXPECT_TRUE(done);
  }

  // Declared before the engine so that it is destroyed after it, and kept over every Start, which
  // is how data passes from one device to the next.
  test::TempDir cloud;
  std::unique_ptr<test::StandInEngine> game;
};

TEST_F(ThreadedGamesServicesTest, AnswersComeOnTheMainThreadAfterTheLatencyInTheOrderAsked) {
  Start();
  std::vector<std::string> order;
  const auto main = std::this_thread::get_id();
  // Gathers the thread check over both callbacks: once false it stays false, so a wrong thread in
  // the first answer is not hidden by the second.
  bool onMain = true;
  SignInSilently([&](SignInStatus s) {
    onMain = onMain && std::this_thread::get_id() == main;
    order.push_back(s == SignInStatus::Success ? "signed in" : "refused");
  });
  // The sign-in is asked at 0 and due at 0.5; the listing is asked at 0.2 and due at 0.7. The
  // checks fall at 0.45 with nothing answered, at 0.55 with the first and at 0.75 with both. The
  // listing is refused although the sign-in had succeeded by the time its answer came.
  game->Advance(0.2f);
  FetchAllSavedGames(DataSource::ReadCacheOrNetwork, [&](RequestStatus s, std::vector<SavedGame>) {
    onMain = onMain && std::this_thread::get_id() == main;
    order.push_back(s == RequestStatus::AuthenticationError ? "listing refused" : "listed");
  });
  game->Advance(0.25f);
  EXPECT_TRUE(order.empty()) << "nothing before the latency";
  game->Advance(0.1f);
  EXPECT_EQ(order, std::vector<std::string>{"signed in"});
  EXPECT_TRUE(IsSignedIn());
  game->Advance(0.2f);
  EXPECT_EQ(order, (std::vector<std::string>{"signed in", "listing refused"}))
      << "asked before the sign-in had answered";
  EXPECT_TRUE(onMain);
}

// The settings are a piece of JSON for Start, and the two statuses are the answers expected from a
// silent sign-in and from the interactive one that follows it.
struct SignInCase {
  const char* settings;
  SignInStatus silent, interactive;
};

TEST_F(ThreadedGamesServicesTest, SignInAnswersAsTheSettingsSay) {
  // The silent and the interactive answer have settings of their own: with only "signIn" set to
  // refuse, the interactive one still succeeds. A lost network makes both fail.
  const std::vector<SignInCase> cases = {
      {R"("signIn": "success")", SignInStatus::Success, SignInStatus::Success},
      {R"("signIn": "cancelled")", SignInStatus::Canceled, SignInStatus::Success},
      {R"("signIn": "error", "interactiveSignIn": "cancelled")", SignInStatus::InternalError,
       SignInStatus::Canceled},
      {R"("networkLoss": true)", SignInStatus::InternalError, SignInStatus::InternalError},
  };
  for (const SignInCase& c : cases) {
    // A new engine for each case, so a sign-in that succeeded in one does not carry over to the
    // next.
    Start(c.settings);
    EXPECT_EQ(SignIn(), c.silent) << c.settings;
    EXPECT_EQ(IsSignedIn(), c.silent == SignInStatus::Success) << c.settings;
    SignInStatus interactive = SignInStatus::InternalError;
    SignInInteractively([&](SignInStatus s) { interactive = s; });
    game->Advance(0.6f);
    EXPECT_EQ(interactive, c.interactive) << c.settings;
    // Either success is enough, so in the "cancelled" case the interactive attempt turns the
    // refused player into a signed-in one.
    EXPECT_EQ(IsSignedIn(), c.silent == SignInStatus::Success || c.interactive == SignInStatus::Success)
        << c.settings;
  }
}

TEST_F(ThreadedGamesServicesTest, SignInBeforeActivationFails) {
  // Built directly and not through Start, because Start would activate the app. The status below
  // begins as Success so that a missing answer fails the test as well.
  game = std::make_unique<test::StandInEngine>();
  SignInStatus got = SignInStatus::Success;
  SignInSilently([&](SignInStatus s) { got = s; });
  game->Advance(1);
  EXPECT_EQ(got, SignInStatus::InternalError);
}

TEST_F(ThreadedGamesServicesTest, EveryRequestIsAnsweredAlsoWhenTheNetworkIsLost) {
  Start();
  ASSERT_EQ(SignIn(), SignInStatus::Success);
  // Opened while the network is still there, because the read and the commit below need an opened
  // game to be asked with.
  SavedGame g = Open("default_save_jelly");
  // Changed on the running client, without another Start, and it applies to the requests made from
  // here on.
  client().settings().networkLoss = true;  // mid-game
  std::vector<std::string> answers;
  FetchAllSavedGames(DataSource::ReadNetworkOnly, [&](RequestStatus s, std::vector<SavedGame>) {
    answers.push_back(s == RequestStatus::TimeoutError ? "timeout" : "?");
  });
  OpenSavedGame("default_save_jelly", DataSource::ReadCacheOrNetwork, ConflictStrategy::UseLongestPlaytime,
                [&](RequestStatus s, SavedGame) {
                  answers.push_back(s == RequestStatus::TimeoutError ? "timeout" : "?");
                });
  ReadSavedGameData(g, [&](RequestStatus s, std::vector<uint8_t>) {
    answers.push_back(s == RequestStatus::TimeoutError ? "timeout" : "?");
  });
  CommitSavedGame(g, {}, Bytes("x"), [&](RequestStatus s, SavedGame) {
    answers.push_back(s == RequestStatus::TimeoutError ? "timeout" : "?");
  });
  // The report callbacks get only a bool, so a lost network shows as false and not as a timeout.
  ReportScore(10, "board", [&](bool ok) { answers.push_back(ok ? "?" : "not reported"); });
  ReportProgress("ach", 100, [&](bool ok) { answers.push_back(ok ? "?" : "not reported"); });
  LoadScores("board", 3, 3, [&](RequestStatus s, std::vector<ScoreEntry>) {
    answers.push_back(s == RequestStatus::TimeoutError ? "timeout" : "?");
  });
  game->Advance(0.6f);
  // Seven requests of different kinds, answered in the order they were asked; one missing or
  // doubled would change the list.
  EXPECT_EQ(answers, (std::vector<std::string>{"timeout", "timeout", "timeout", "timeout", "not reported",
                                               "not reported", "timeout"}));
  EXPECT_EQ(client().waiting(), 0u);
  client().settings().networkLoss = false;
  // Opening and reading again after the network is back shows that the commit of "x", answered
  // with a timeout, was not carried out behind the caller's back.
  EXPECT_EQ(Read(Open("default_save_jelly")), "") << "the cloud copy was not touched";
}

TEST_F(ThreadedGamesServicesTest, SavedGameRequestsWithoutSignInAreRefused) {
  Start();
  // Each variable starts at the opposite of what is expected, so a callback that never runs fails
  // the test.
  RequestStatus listed = RequestStatus::Success, opened = RequestStatus::Success;
  bool reported = true;
  FetchAllSavedGames(DataSource::ReadCacheOrNetwork,
                     [&](RequestStatus s, std::vector<SavedGame>) { listed = s; });
  OpenSavedGame("x", DataSource::ReadCacheOrNetwork, ConflictStrategy::UseLongestPlaytime,
                [&](RequestStatus s, SavedGame) { opened = s; });
  ReportScore(10, "board", [&](bool ok) { reported = ok; });
  game->Advance(0.6f);
  EXPECT_EQ(listed, RequestStatus::AuthenticationError);
  EXPECT_EQ(opened, RequestStatus::AuthenticationError);
  EXPECT_FALSE(reported);
}

TEST_F(ThreadedGamesServicesTest, TwoDataFoldersWithOneCloudAreTwoDevicesOfOneAccount) {
  Start();  // device A
  ASSERT_EQ(SignIn(), SignInStatus::Success);
  SavedGame a = Open("default_save_jelly");
  Commit(a, 120, "progress from A");
  // Reports may be sent without a callback when nobody needs the answer.
  ReportScore(4200, "board", nullptr);
  ReportProgress("ach1", 100, nullptr);
  // Gives the two reports time to be carried out; the next Start destroys this engine along with
  // whatever still waits in it.
  game->Advance(0.6f);

  Start();  // device B: another data folder, the same cloud
  ASSERT_EQ(SignIn(), SignInStatus::Success);
  std::vector<SavedGame> listed;
  FetchAllSavedGames(DataSource::ReadCacheOrNetwork,
                     [&](RequestStatus, std::vector<SavedGame> g) { listed = g; });
  game->Advance(0.6f);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].description, "Saved at noon");
  SavedGame b = Open("default_save_jelly");
  // The 120 seconds committed on the first device come back as 120'000 ms.
  EXPECT_EQ(PlayedTimeOf(b), PlayedTime(120'000));
  EXPECT_EQ(Read(b), "progress from A");
  std::vector<ScoreEntry> scores;
  LoadScores("board", 10, 3, [&](RequestStatus, std::vector<ScoreEntry> e) { scores = e; });
  game->Advance(0.6f);
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].score, 4200);
  // The second device signs in to the same default account, so the score sent by the first one
  // counts as its own.
  EXPECT_TRUE(scores[0].isThisPlayer);

  Start(R"("account": "Someone else")");
  ASSERT_EQ(SignIn(), SignInStatus::Success);
  EXPECT_EQ(Read(Open("default_save_jelly")), "") << "another account starts empty";
}

TEST_F(ThreadedGamesServicesTest, TheAchievementsScreenListsTheFolderOverTheGameUntilATapOrEscape) {
  // The expected rows are English, so the language is set here and not left to the machine the
  // test runs on.
  App::SetAppLanguage("en");
  Start();
  ASSERT_EQ(SignIn(), SignInStatus::Success);
  ReportProgress("ZZachievement-0001", 100, nullptr);
  ReportProgress("ZZachievement-0002", 50, nullptr);
  game->Advance(0.6f);
  ShowAchievementsScreen();
  // Good only while this screen is up; the part on leaderboards below asks for the screen again.
  local::ServicesPanel* panel = client().screenOnTop();
  ASSERT_NE(panel, nullptr);
  // The screen is up at once, but its rows come by a request that takes the usual latency, so
  // until then it shows this message.
  EXPECT_EQ(panel->message(), "Loading...");
  game->Advance(0.6f);  // filled while the game is held
  EXPECT_TRUE(Overlay::HoldsApp());
  // Achievements the game never named are numbered: their ids are its settings.
  EXPECT_EQ(panel->rows(), (std::vector<std::string>{"Achievement 1\tunlocked", "Achievement 2\t50 %"}));
  // Press and release are put on either side of a frame so that they arrive as two steps of a tap,
  // and two more frames let the screen go.
  game->engine->input().PointerDown({30, 30});
  game->Frame();
  game->engine->input().PointerUp({30, 30});
  game->Advance(2 * kFrame);
  EXPECT_FALSE(Overlay::HoldsApp());

  ShowLeaderboardsScreen();
  game->Advance(0.6f);
  ASSERT_NE(client().screenOnTop(), nullptr);
  // Both kinds of screen are the same class, and this flag tells them apart.
  EXPECT_FALSE(client().screenOnTop()->achievements());
  // The press alone closes the screen; no release is sent.
  game->engine->input().KeyDown(Key::Escape);
  game->Advance(2 * kFrame);
  EXPECT_FALSE(Overlay::HoldsApp());
}

// Holds the rows each screen must show. A tab parts the title from the state or the score, and the
// first row of the board is the board's own name.
struct ScreenLanguageCase {
  const char* appLanguage;
  std::vector<std::string> achievements;
  std::vector<std::string> board;
};

TEST_F(ThreadedGamesServicesTest, TheScreensSpeakTheAppsLanguageAndCallEverythingWhatTheGameNamedIt) {
  // The named achievements come first, and the first of them is listed as locked although no
  // progress was ever reported for it. The unnamed one stands in the third row but is called
  // number 1, so the numbering counts unnamed achievements and not rows.
  const ScreenLanguageCase cases[] = {
      {"ru",
       {"Сова\tне получено", "Цыплёнок\tполучено", "Достижение 1\t50 %"},
       {"Лучший счёт", "  1.  Player (вы)\t420"}},
      {"tr",
       {"Baykuş\tkilitli", "Civciv\tkazanıldı", "Başarım 1\t50 %"},
       {"En yüksek puan", "  1.  Player (siz)\t420"}},
      // A language the game has no names in: English.
      {"de", {"Owl\tlocked", "Chick\tunlocked", "Achievement 1\t50 %"}, {"Best score", "  1.  Player (you)\t420"}},
  };
  for (const ScreenLanguageCase& c : cases) {
    SCOPED_TRACE(c.appLanguage);
    // A new engine for each language, so the names and their order are given afresh.
    Start();
    ASSERT_EQ(SignIn(), SignInStatus::Success);
    // Named in the order the screen lists them; a name given again replaces the first.
    NameAchievement("ZZachievement-0003", {{"ru", "Сова"}, {"en", "Owl"}, {"tr", "Baykuş"}});
    NameAchievement("ZZachievement-0001", {{"ru", "?"}, {"en", "?"}, {"tr", "?"}});
    NameAchievement("ZZachievement-0001", {{"ru", "Цыплёнок"}, {"en", "Chick"}, {"tr", "Civciv"}});
    NameLeaderboard("board", {{"ru", "Лучший счёт"}, {"en", "Best score"}, {"tr", "En yüksek puan"}});
    ReportProgress("ZZachievement-0001", 100, nullptr);
    // Has progress but is given no name, which is what brings out the numbered title in the third
    // row.
    ReportProgress("ZZachievement-0002", 50, nullptr);
    ReportScore(420, "board", nullptr);
    game->Advance(0.6f);

    // Set after the names were given, so the text has to be picked when the screen is shown;
    // picking it at naming time would use the wrong language.
    App::SetAppLanguage(c.appLanguage);
    ShowAchievementsScreen();
    game->Advance(0.6f);
    ASSERT_NE(client().screenOnTop(), nullptr);
    EXPECT_EQ(client().screenOnTop()->rows(), c.achievements);
    // Asked for while the achievements screen is still up; from then on the leaderboards are the
    // screen on top.
    ShowLeaderboardsScreen();
    game->Advance(0.6f);
    ASSERT_NE(client().screenOnTop(), nullptr);
    EXPECT_EQ(client().screenOnTop()->rows(), c.board);
    client().screenOnTop()->Close();
    game->Advance(2 * kFrame);
  }
  // The language is set through a static call and does not go away with the engine, so it is
  // cleared here for the tests that follow.
  App::SetAppLanguage("");
}

TEST_F(ThreadedGamesServicesTest, RequestsUnderWayWhenTheAppStopsAreDroppedSafely) {
  // With five seconds of latency, half a second leaves all 40 requests unanswered when the engine
  // is destroyed.
  Start(R"("latencySeconds": 5)");
  int answers = 0;
  for (int i = 0; i < 20; ++i) {
    SignInSilently([&](SignInStatus) { ++answers; });
    OpenSavedGame("x", DataSource::ReadCacheOrNetwork, ConflictStrategy::UseLongestPlaytime,
                  [&](RequestStatus, SavedGame) { ++answers; });
  }
  game->Advance(0.5f);
  game.reset();
  // The callbacks hold a reference to this counter. Stopping must drop them without calling them,
  // neither with an error during destruction nor later from another thread.
  EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace wz::games_services

// The leaderboard window in the game: it opens at game over with the rows of
// the games services' board, each row shows its rank's badge, the player's
// own row stands out, and photos come over HTTP (a server on the loopback
// inside the test). The suite's name starts with "Threaded": the games
// services and the downloads run on threads of their own.
#include "services/leaderboard_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/lite_localization.h"
#include "gameplay/dashed_line.h"
#include "platform/local/cloud_folder.h"
#include "platform/local/local_games_services.h"
#include "platform/local/stand_ins.h"
#include "platform/render.h"
#include "services/google_play_manager.h"
#include "services/player_highscore_ui.h"
#include "support/game_fixture.h"
#include "support/loopback_server.h"
#include "ui/design_texts.h"
#include "ui/settings_window.h"

using namespace wz;
using games_services::ScoreEntry;

namespace {

// The tests seed the shared folder and the settings, start the app, and then open the window
// either by ending a game or by calling Show directly. A test knows the list is ready when
// lastRequest turns true. Rows made with RowFor skip the board altogether, for checks of a single
// row's look and its photo.
class ThreadedLeaderboardWindowTest : public test::GameFixture {
 protected:
  // The board of the shared cloud holds these players (this one is "Player").
  void StartWithBoard(const std::vector<std::pair<std::string, int>>& scores,
                      const std::string& gamesServices = "") {
    // The scores are in the folder before the app starts, so its first request already finds the
    // whole board.
    local::CloudFolder folder(cloud.path());
    for (const auto& [who, score] : scores)
      ASSERT_TRUE(folder.ReportScore(GooglePlayManager::LeaderboardId(), who, "", score));
    // The extra text is spliced in after cloudDir, so it must be bare members without braces or a
    // leading comma: "latencySeconds": 0.3 gives {"gamesServices": {"cloudDir": "...",
    // "latencySeconds": 0.3}}.
    WriteStandInSettings(R"({"gamesServices": {"cloudDir": ")" + cloud.path() + "\"" +
                         (gamesServices.empty() ? "" : ", " + gamesServices) + "}}");
    StartApp();
  }
  // Asked of the controller on each call, because a new game brings another controller and a
  // pointer kept from before would belong to the old one.
  LeaderboardWindow* board() { return controller()->leaderboardWindow; }
  // The rows in the list, top to bottom.
  std::vector<PlayerHighscoreUI*> Rows() {
    std::vector<PlayerHighscoreUI*> out;
    // Null entries are skipped, so callers may dereference whatever they get, and the size counts
    // only rows that exist.
    for (auto& h : board()->players)
      if (PlayerHighscoreUI* row = h.get()) out.push_back(row);
    return out;
  }
  std::vector<std::string> RanksShown() {
    std::vector<std::string> out;
    for (PlayerHighscoreUI* row : Rows()) out.push_back(row->data.rank);
    return out;
  }
  // Drops the held animal and keeps the start line occupied until the game ends.
  void EndTheGame() {
    ASSERT_TRUE(WaitUntilHolding());
    PressDropKey();
    // The count is set by hand instead of piling animals up to the line. The game then ends by its
    // own update, within 6 s of frames.
    controller()->dashedLine->triggerStayCount = 3;
    ASSERT_TRUE(AdvanceUntil([this] { return controller()->IsGameOver(); }, 6));
  }
  // Frames until `done`, for answers over a real connection; the limit is a
  // guard against a hang, in real time.
  bool FramesUntil(const std::function<bool()>& done) {
    // The deadline is on the real clock because the answer comes from another thread, and a number
    // of frames says nothing about how long that takes. The condition is asked before each frame,
    // so one that already holds runs none.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Advance(1.f / 60);
    }
    return true;
  }
  // A row of the window's own kind, given an entry as the window gives it.
  PlayerHighscoreUI* RowFor(PlayerHighscoreUI::Data data) {
    // The data goes in before UpdateEntries, which fills the row from it. The helper does not
    // enter the row in the window's players, the list that Rows() reads.
    PlayerHighscoreUI* row = Clone(*board()->rowTemplate, board()->root);
    row->data = std::move(data);
    row->object()->SetActive(true);
    row->UpdateEntries();
    return row;
  }

  // Kept apart from data_, so the scores outlast a change of the app's own data directory.
  test::TempDir cloud;
};

TEST_F(ThreadedLeaderboardWindowTest, AtGameOverTheWindowOpensWithTheBoardsRowsAndItsCloseStartsANewGame) {
  StartWithBoard({{"Ann", 900},
                  {"Bob", 800},
                  {"Cid", 700},
                  {"Dee", 600},
                  {"Eve", 500},
                  {"Fay", 400},
                  {"Gus", 300},
                  {"Player", 250},
                  {"Hal", 200},
                  {"Ivy", 100}},
                 R"("latencySeconds": 0.3)");  // a slow network: the window shows it is loading
  EndTheGame();
  // The window is due 0.5 s after the game ends, and the two steps close in on that moment: still
  // shut at 0.45 s, open at 0.45 + 0.1 = 0.55 s.
  Advance(0.45f);
  EXPECT_FALSE(board()->isOpen()) << "half a second after the game-over screen, on real time";
  Advance(0.1f);
  ASSERT_TRUE(board()->isOpen());
  EXPECT_EQ(board()->object()->transform.localPosition.y, -240.f);
  // Of six places three go to the best and one to the player in 8th, which leaves two for ranks 7
  // and 6. Ranks 4, 5, 9 and 10 find no room.
  EXPECT_EQ(board()->maxPlayersCount, 6);
  // The 0.3 s of latency keeps the answer away at this point, so the loading message can be seen.
  EXPECT_FALSE(board()->lastRequest);
  EXPECT_EQ(board()->message(), LiteLocalization::Loading());
  ASSERT_TRUE(AdvanceUntil([this] { return board()->lastRequest; }, 1));
  // Filled from the board instead of staying empty: the best three, this
  // player (8th) and the two just ahead.
  EXPECT_EQ(RanksShown(), (std::vector<std::string>{"1", "2", "3", "6", "7", "8"}));
  EXPECT_EQ(board()->message(), "");
  EXPECT_TRUE(Rows().back()->data.thisPlayer);
  EXPECT_EQ(Rows()[0]->data.playerName, "Ann");
  EXPECT_EQ(Rows()[0]->data.score, "900");

  // A handle turns false once its object is gone, which a plain pointer could not tell.
  Handle<GameController> old(controller());
  TapAt(board()->buttonClose->object()->GetComponent<Rect>()->ScreenRect().Center());
  EXPECT_FALSE(board()->isOpen());
  // The tap itself ran two frames, about 0.033 s, so with this step at most 0.083 s have passed
  // since the press, still under 0.1 s. The next step takes it to about 0.18 s.
  Advance(0.05f);
  EXPECT_TRUE(old) << "the new game waits 0.1 s";
  Advance(0.1f);
  EXPECT_FALSE(old);
  ASSERT_NE(controller(), nullptr);
}

TEST_F(ThreadedLeaderboardWindowTest, ALanguageChosenInTheSettingsDuringTheGameTitlesTheWindowAtGameOver) {
  StartWithBoard({{"Ann", 900}});
  // A copy of the title in the first language, to compare with after the change.
  const std::string before = design_texts::LeaderboardTitle();
  TapOn(controller()->btSettings);
  Advance(0.3f);
  SettingsWindow* settings = controller()->settingsWindow;
  ASSERT_TRUE(settings->isOpen());
  TapOn(settings->langChangeButton);
  TapOn(settings->buttonClose);
  Advance(0.3f);
  ASSERT_FALSE(settings->isOpen());
  // Makes sure the language really changed; otherwise a window that kept its old title would pass
  // the check at the end.
  ASSERT_NE(design_texts::LeaderboardTitle(), before);
  EndTheGame();
  Advance(0.55f);
  ASSERT_TRUE(board()->isOpen());
  EXPECT_EQ(board()->labelTitle->text, design_texts::LeaderboardTitle());
  EXPECT_EQ(board()->buttonClose->object()->GetComponentInChildren<Label>(true)->text, LiteLocalization::Close());
}

TEST_F(ThreadedLeaderboardWindowTest, OpeningAgainEmptiesTheListAndFillsItAnew) {
  StartWithBoard({{"Ann", 900}, {"Player", 250}});
  board()->Show(false);
  ASSERT_TRUE(AdvanceUntil([this] { return board()->lastRequest; }, 1));
  ASSERT_EQ(Rows().size(), 2u);
  // Held by handle, so the test can see the row itself destroyed and not merely dropped from the
  // list.
  Handle<PlayerHighscoreUI> first(Rows()[0]);
  // Opened by Show(false) the window sits higher and has room for seven rows, against -240 and six
  // when it opens at game over.
  EXPECT_EQ(board()->object()->transform.localPosition.y, -60.f);
  EXPECT_EQ(board()->maxPlayersCount, 7);
  // Written straight to the folder while the app runs, as a score from elsewhere would be. With
  // 500, Bob lands between 900 and 250, so a list filled anew must have three rows.
  local::CloudFolder(cloud.path()).ReportScore(GooglePlayManager::LeaderboardId(), "Bob", "", 500);
  board()->Show(false);
  // The second Show has to clear the flag at once, or the wait below would end on the first
  // answer.
  EXPECT_FALSE(board()->lastRequest);
  Advance(1.f / 60);
  EXPECT_FALSE(first) << "the old rows are gone at the end of the frame";
  ASSERT_TRUE(AdvanceUntil([this] { return board()->lastRequest; }, 1));
  EXPECT_EQ(RanksShown(), (std::vector<std::string>{"1", "2", "3"}));
  // Counts the objects under the list as well, so an old row left in the scene would show up here.
  EXPECT_EQ(board()->root->childCount(), 3u);
}

TEST_F(ThreadedLeaderboardWindowTest, WithoutRowsTheListSaysWhy) {
  struct Case {
    const char* what;
    const char* settings;
    bool withScores;
    std::string message;
    int requests;
  };
  const Case cases[] = {
      {"not signed in", R"("signIn": "cancelled")", true, design_texts::LeaderboardEmpty(), 0},
      {"the board cannot be reached", "", true, design_texts::LeaderboardUnavailable(), 1},
      {"nobody has a score yet", "", false, design_texts::LeaderboardNoScores(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The app goes down before its data directory is replaced. The scores lie in the other
    // directory and are removed by hand, or Ann's 10 from an earlier case would still be there
    // when nobody should have a score.
    StopApp();
    data_ = std::make_unique<test::TempDir>();
    std::filesystem::remove_all(cloud.path() + "/leaderboards");
    StartWithBoard(c.withScores ? std::vector<std::pair<std::string, int>>{{"Ann", 10}}
                                : std::vector<std::pair<std::string, int>>{},
                   c.settings);
    // The loss begins once the app is up and before Show, so the request made by the window runs
    // into it.
    if (c.message == design_texts::LeaderboardUnavailable())
      local::Current().gamesServices().settings().networkLoss = true;
    board()->Show(false);
    // A fixed second instead of a wait for lastRequest, since without a sign-in no request goes
    // out.
    Advance(1.f);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(board()->message(), c.message);
    // Counts the calls whose text begins with LoadScores: rfind from position 0 finds only a match
    // at the very start, and each hit adds 1. A player who is not signed in must cause none.
    int loads = 0;
    for (const std::string& call : local::Current().gamesServices().calls())
      loads += call.rfind("LoadScores", 0) == 0;
    EXPECT_EQ(loads, c.requests);
  }
}

TEST_F(ThreadedLeaderboardWindowTest, ARowShowsItsRanksBadgeAndThePlayersOwnRowStandsOut) {
  StartWithBoard({});
  const PlayerHighscoreUI& tpl = *board()->rowTemplate;
  ASSERT_EQ(tpl.badges.size(), 4u);
  struct Case {
    const char* rank;
    size_t badge;
    const char* label;
    float badgeY;
  };
  // Ranks 1 to 3 take the badge at their own index and show no number. The other ranks share badge
  // 0 with the rank written on it, so "123" gives badge 0 and the label "123".
  const Case cases[] = {
      {"1", 1, "", PlayerHighscoreUI::kBadgeY},       {"2", 2, "", PlayerHighscoreUI::kBadgeY},
      {"3", 3, "", PlayerHighscoreUI::kBadgeY},       {"4", 0, "4", PlayerHighscoreUI::kPlainBadgeY},
      {"7", 0, "7", PlayerHighscoreUI::kPlainBadgeY}, {"123", 0, "123", PlayerHighscoreUI::kPlainBadgeY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rank);
    // The photo address "null" keeps downloads out of this test.
    PlayerHighscoreUI* row = RowFor({c.rank, "Ann", "900", "null", false, false, nullptr});
    EXPECT_EQ(row->badge->sprite, tpl.badges[c.badge]);
    EXPECT_EQ(row->rank->text, c.label);
    EXPECT_EQ(row->badge->object()->transform.localPosition.y, c.badgeY);
    const Vec2 size = row->badge->object()->GetComponent<Rect>()->sizeDelta;
    EXPECT_EQ(size.x, float(tpl.badges[c.badge]->nativeWidth)) << "the badge takes its picture's own size";
    EXPECT_EQ(size.y, float(tpl.badges[c.badge]->nativeHeight));
    EXPECT_EQ(row->playerName->text, "Ann");
    EXPECT_EQ(row->score->text, "900");
    EXPECT_EQ(row->frame->sprite, tpl.frame->sprite);
    EXPECT_TRUE(row->playerName->outline);
  }
  // Rank 5 has the plain badge, so what differs here comes from the thisPlayer flag and not from
  // the rank.
  PlayerHighscoreUI::Data mine{"5", "Player", "250", "null", false, true, nullptr};
  PlayerHighscoreUI* own = RowFor(mine);
  EXPECT_EQ(own->frame->sprite, tpl.myFrame);
  for (Label* text : {own->playerName, own->score}) {
    EXPECT_EQ(text->color.r, 0.f);
    EXPECT_EQ(text->color.a, 1.f);
    EXPECT_FALSE(text->outline) << "no shadow on the player's own row";
  }
}

TEST_F(ThreadedLeaderboardWindowTest, TheRowsAreTheBestThenThePlayerThenThoseJustAheadThenBehind) {
  // Builds ranks 1 to players with falling scores and marks the one equal to me. Ranks start at 1,
  // so me = 0 marks nobody.
  auto board = [](int players, int me) {
    std::vector<ScoreEntry> out;
    for (int r = 1; r <= players; ++r) out.push_back({r, "p" + std::to_string(r), 1000 - r, "", r == me});
    return out;
  };
  struct Case {
    const char* what;
    int players, me, maxRows;
    std::vector<int> ranks;
  };
  // With 10 players, the player 4th and seven rows, ranks 1 to 4 are taken and nobody stands
  // between the best and the player, so the three places left go to 5, 6 and 7 behind. With the
  // player 10th, they go to 9, 8 and 7 ahead. The result is in rank order either way.
  const Case cases[] = {
      {"fewer than the window holds", 4, 2, 6, {1, 2, 3, 4}},
      {"the player among the best", 10, 2, 6, {1, 2, 3, 4, 5, 6}},
      {"the player further down", 10, 8, 6, {1, 2, 3, 6, 7, 8}},
      {"the player last, seven rows", 10, 10, 7, {1, 2, 3, 7, 8, 9, 10}},
      {"room for those behind", 10, 4, 7, {1, 2, 3, 4, 5, 6, 7}},
      {"the player not on the board", 10, 0, 6, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    std::vector<int> ranks;
    for (const ScoreEntry& e : LeaderboardWindow::PickRows(board(c.players, c.me), c.maxRows, 3))
      ranks.push_back(e.rank);
    EXPECT_EQ(ranks, c.ranks) << c.what;
  }
}

TEST_F(ThreadedLeaderboardWindowTest, APhotoComesOverHttpAfterATenthOfASecondAndAFailedOneLeavesTheRing) {
  test::LoopbackServer server;
  // Four bytes for each pixel. Width and height differ, so a picture with its sides swapped would
  // fail the size checks.
  Image picture{6, 4, std::vector<uint8_t>(6 * 4 * 4, 200)};
  const std::vector<uint8_t> png = EncodePng(picture);
  server.server.Get("/photo.png", [&](const httplib::Request&, httplib::Response& res) {
    server.WaitWhileHeld();
    res.set_content(std::string(png.begin(), png.end()), "image/png");
  });
  server.server.Get("/junk.png", [&](const httplib::Request&, httplib::Response& res) {
    server.WaitWhileHeld();
    res.set_content("not a picture", "image/png");
  });
  server.server.Get("/missing.png", [&](const httplib::Request&, httplib::Response& res) {
    server.WaitWhileHeld();
    res.status = 404;
  });
  server.Start();
  StartWithBoard({});
  struct Case {
    const char* what;
    std::string url;
    bool photo;    // the avatar shows the downloaded picture
    bool avatar;   // the avatar is switched on
    bool loading;  // the ring is still there at the end
  };
  // An error status ends the loading: the ring goes and the avatar is switched on without a
  // picture. A refused connection and a body that cannot be decoded both leave the ring on and the
  // avatar off.
  const Case cases[] = {
      {"a picture", server.Url("/photo.png"), true, true, false},
      {"an error status counts as finished", server.Url("/missing.png"), false, true, false},
      {"nothing listens", test::RefusingUrl() + "photo.png", false, false, true},
      {"a body that is no picture", server.Url("/junk.png"), false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.HoldAnswers();  // the ring is looked at while the answer is still coming
    PlayerHighscoreUI* row = RowFor({"4", "Ann", "900", c.url, false, false, nullptr});
    // The delay is 0.1 s: nothing has started at 0.05 s, and at 0.05 + 0.06 = 0.11 s the ring must
    // be on.
    Advance(0.05f);
    EXPECT_FALSE(row->downloading()) << "the download starts 0.1 s (real time) after the entry";
    EXPECT_FALSE(row->loadAnimObj->activeSelf());
    Time::SetTimeScale(0);  // real time: also while a window holds the game's time
    Advance(0.06f);
    EXPECT_TRUE(row->loadAnimObj->activeSelf());
    server.ReleaseAnswers();
    ASSERT_TRUE(FramesUntil([row] { return !row->downloading(); }));
    // The scale is shared by the whole app, so it is put back before the next case.
    Time::SetTimeScale(1);
    EXPECT_EQ(row->avatarImage->sprite != nullptr, c.photo);
    if (c.photo) {
      EXPECT_EQ(row->avatarImage->sprite->nativeWidth, 6);
      EXPECT_EQ(row->avatarImage->sprite->nativeHeight, 4);
    }
    EXPECT_EQ(row->avatarImage->enabled(), c.avatar);
    EXPECT_EQ(row->loadAnimObj->activeSelf(), c.loading);
  }
  PlayerHighscoreUI* none = RowFor({"4", "Ann", "900", "null", false, false, nullptr});
  // Three times the delay, so a download would have begun by now if there were to be one.
  Advance(0.3f);
  EXPECT_FALSE(none->downloading()) << "\"null\" is no photo";
  EXPECT_FALSE(none->loadAnimObj->activeSelf());
  StopApp();  // its connections close before the server stops
}

TEST_F(ThreadedLeaderboardWindowTest, ThePlayersPhotoReachesTheirRowFromTheAccount) {
  test::LoopbackServer server;
  const std::vector<uint8_t> png = EncodePng(Image{3, 3, std::vector<uint8_t>(3 * 3 * 4, 90)});
  server.server.Get("/me.png", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(png.begin(), png.end()), "image/png");
  });
  server.Start();
  StartWithBoard({{"Ann", 900}}, R"("photoUrl": ")" + server.Url("/me.png") + "\"");
  // The board was seeded with Ann alone, so this score is what puts the player on it, and 40
  // against 900 makes theirs the second row.
  manager()->googlePlayManager->SendHighscore(40);
  // Gives the report, sent on another thread, time to reach the board before the window asks for
  // it.
  Advance(0.5f);
  board()->Show(false);
  ASSERT_TRUE(AdvanceUntil([this] { return board()->lastRequest; }, 1));
  ASSERT_EQ(Rows().size(), 2u);
  PlayerHighscoreUI* mine = Rows()[1];
  EXPECT_TRUE(mine->data.thisPlayer);
  EXPECT_EQ(Rows()[0]->data.photoUrl, "null") << "Ann has no photo";
  // The photo comes over a real connection, so the wait goes by the clock and not by a count of
  // frames.
  ASSERT_TRUE(FramesUntil([mine] { return mine->avatarImage->sprite != nullptr; }));
  EXPECT_EQ(mine->avatarImage->sprite->nativeWidth, 3);
  StopApp();  // its connections close before the server stops
}

}  // namespace

// The game-over screens and the leaderboard layer as they open: the window
// that opens last covers everything of the ones before it.
#include <gtest/gtest.h>

#include <cmath>

#include "app/windows_on_demand.h"
#include "gameplay/dashed_line.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_over.h"
#include "persistence/player_stats_storage.h"
#include "platform/fake_renderer.h"
#include "services/leaderboard_window.h"
#include "support/game_fixture.h"
#include "ui/palette.h"

using namespace wz;

namespace {

class GameOverLayersTest : public test::GameFixture {};

TEST_F(GameOverLayersTest, TheConfettiOfANewRecordFallBehindTheLeaderboard) {
  StartApp();
  manager()->playerStats->data.highscore = 0;
  manager()->playerStats->data.score = 0;
  GameController* gc = controller();
  gc->OnPressUp();
  gc->dashedLine->triggerStayCount = 3;
  ASSERT_TRUE(AdvanceUntil([&] { return gc->leaderboardWindow->isOpen(); }, 8.f));
  Advance(0.5f);
  ASSERT_GT(gc->gameOverCongrats->particles[0]->aliveCount(), 0u);

  testing_support::FakeRenderer r;
  DrawInterface(r);
  // Stars are meshes; the leaderboard's panel is the last white rounded rectangle.
  int lastStar = -1, board = -1;
  for (size_t i = 0; i < r.calls.size(); ++i) {
    const auto& c = r.calls[i];
    if (c.op == "geometry" && c.what.empty()) lastStar = int(i);
    if (c.op == "rounded" && c.color == palette::Panel && c.rect.w > 400) board = int(i);
  }
  ASSERT_GE(lastStar, 0);
  ASSERT_GE(board, 0);
  EXPECT_LT(lastStar, board);
}

// At game over the final score reads clear: the confetti fall behind it, the
// leaderboard dims nothing more and lies beside it, and its card is as tall
// as the rows it shows.
TEST_F(GameOverLayersTest, TheFinalScoreStaysClearAndTheLeaderboardCardFitsItsRows) {
  StartApp();
  manager()->playerStats->data.highscore = 0;
  manager()->playerStats->data.score = 0;
  GameController* gc = controller();
  gc->OnPressUp();
  gc->dashedLine->triggerStayCount = 3;
  LeaderboardWindow* board = gc->leaderboardWindow;
  ASSERT_TRUE(AdvanceUntil([&] { return board->isOpen() && board->players.size() == 1; }, 8.f))
      << "the board shows the player's own row";
  Advance(0.5f);
  ASSERT_GT(gc->gameOverCongrats->particles[0]->aliveCount(), 0u);

  Rect* card = board->object()->GetComponent<Rect>();
  EXPECT_FLOAT_EQ(card->sizeDelta.y, LeaderboardWindow::CardHeight(1));
  const RectF score = gc->gameOverCongrats->scorePanel->GetComponent<Rect>()->ScreenRect();
  const RectF cardOnScreen = card->ScreenRect();
  EXPECT_LE(score.y + score.h, cardOnScreen.y + 1) << "the card lies under the score, not over it";

  testing_support::FakeRenderer r;
  DrawInterface(r);
  int lastStar = -1, scorePanel = -1, dimAfterScore = -1;
  for (size_t i = 0; i < r.calls.size(); ++i) {
    const auto& c = r.calls[i];
    if (c.op == "geometry" && c.what.empty()) lastStar = int(i);
    if (c.op == "rounded" && c.color == palette::Panel && std::abs(c.rect.w - score.w) < 1) scorePanel = int(i);
    // A full-screen dimming drawn after the score would dim it.
    if (scorePanel >= 0 && c.op == "rect" && c.color.a > 0 && c.rect.w >= score.w * 1.5f) dimAfterScore = int(i);
  }
  ASSERT_GE(lastStar, 0);
  ASSERT_GE(scorePanel, 0);
  EXPECT_LT(lastStar, scorePanel) << "the confetti fall behind the score";
  EXPECT_EQ(dimAfterScore, -1) << "nothing dims the score";

  // Opened during a game the board still dims the game behind it.
  StartApp();
  gc = controller();
  ASSERT_TRUE(WindowsOnDemand::Open("leaderboard", *gc));
  Advance(0.5f);
  ASSERT_TRUE(gc->leaderboardWindow->isOpen());
  EXPECT_GT(gc->leaderboardWindow->blockUI->GetComponent<ImageView>()->color.a, 0.f);
}

}  // namespace

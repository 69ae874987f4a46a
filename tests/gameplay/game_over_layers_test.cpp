// The game-over screens and the leaderboard layer as they open: the window
// that opens last covers everything of the ones before it.
#include <gtest/gtest.h>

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

}  // namespace

// The start line's looks, game over, its screens and the way back into a new game.
#include <gtest/gtest.h>

#include "catalogue/animal_so.h"
#include "core/event_names.h"
#include "core/tag_manager.h"
#include "gameplay/dashed_line.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_over.h"
#include "gameplay/jelly.h"
#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "platform/event_bus.h"
#include "platform/ui.h"
#include "services/leaderboard_window.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

class GameOverTest : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    StartApp();
    gc = controller();
  }
  // Drops the held animal by the pointer and keeps the line occupied from
  // then on; returns the game time of the release.
  float DropWithLineOccupied() {
    EXPECT_TRUE(WaitUntilHolding());
    PointerDownAt(0);
    Advance(1.f / 60);
    PointerUpAt(0);
    Advance(1.f / 60);
    EXPECT_FALSE(gc->canDropAnimal);
    gc->dashedLine->triggerStayCount = 3;
    return Time::time() - 1.f / 60;
  }
  static Vec2 MiddleOf(SceneObject* obj) { return obj->GetComponent<Rect>()->ScreenRect().Center(); }
  bool Over() { return gc->gameOver->object()->activeSelf() || gc->gameOverCongrats->object()->activeSelf(); }
  GameController* gc = nullptr;
};

TEST_F(GameOverTest, FiveOccupiedLooksOneSecondApartEndTheGame) {
  manager()->playerStats->data.highscore = 500;
  manager()->playerStats->data.score = 120;
  float t0 = DropWithLineOccupied();
  const float looks[] = {0.8f, 1.8f, 2.8f, 3.8f};
  for (int i = 0; i < 4; ++i) {
    Advance(t0 + looks[i] - 1.f / 60 - Time::time());
    EXPECT_EQ(gc->animalStayOnStartLine, i) << i;
    Advance(2.f / 60);
    EXPECT_EQ(gc->animalStayOnStartLine, i + 1) << i;
    EXPECT_FALSE(gc->lastAnimal);
  }
  EXPECT_FALSE(Over());
  Advance(t0 + 4.8f + 1.f / 60 - Time::time());
  ASSERT_TRUE(gc->gameOver->object()->activeSelf());
  EXPECT_FALSE(gc->gameOverCongrats->object()->activeSelf());
  EXPECT_TRUE(gc->blocking->activeSelf());
  // Before the player leaves the screen: score 0, the best kept, the field empty.
  EXPECT_NE(StoredJson(PlayerStatsStorage::FILE_NAME)->find(R"({"highscore":500,"score":0,)"), std::string::npos);
  EXPECT_EQ(*StoredJson(GameFieldStorage::FILE_NAME), R"({"Items":[]})");
  EXPECT_TRUE(manager()->googlePlayManager != nullptr);
}

TEST_F(GameOverTest, AClearLookResetsTheCount) {
  float t0 = DropWithLineOccupied();
  Advance(t0 + 3.8f + 1.f / 60 - Time::time());
  EXPECT_EQ(gc->animalStayOnStartLine, 4);
  gc->dashedLine->triggerStayCount = 0;  // the pile settles below the line
  Advance(1.f);
  EXPECT_EQ(gc->animalStayOnStartLine, 0);
  ASSERT_TRUE(gc->lastAnimal);  // the game goes on
  float t1 = DropWithLineOccupied();
  Advance(t1 + 0.8f + 1.f / 60 - Time::time());
  EXPECT_EQ(gc->animalStayOnStartLine, 1);
  EXPECT_FALSE(Over());
}

TEST_F(GameOverTest, TheOffendingAnimalFlashesRed) {
  Jelly* held = gc->lastAnimal.get();
  float t0 = DropWithLineOccupied();
  gc->dashedLine->triggeredJelly = held;
  Advance(t0 + 0.8f + 0.3f - Time::time());
  Color c = held->MainSprite()->color;
  EXPECT_NEAR(c.g, 0.f, 0.05f);
  EXPECT_NEAR(c.r, 1.f, 1e-3);
  Advance(0.35f);
  EXPECT_NEAR(held->MainSprite()->color.g, 1.f, 0.05f);
}

TEST_F(GameOverTest, AScoreEqualToTheBestOpensTheCongratulationScreen) {
  manager()->playerStats->data.highscore = 0;
  manager()->playerStats->data.score = 0;  // 0 >= 0
  float t0 = DropWithLineOccupied();
  Advance(t0 + 4.8f + 1.f / 60 - Time::time());
  ASSERT_TRUE(gc->gameOverCongrats->object()->activeSelf());
  EXPECT_FALSE(gc->gameOverCongrats->canClose);
  EXPECT_EQ(engine().audio().history().back().clip, "win");
}

TEST_F(GameOverTest, ScreenTypesTheScoreThenTheLeaderboardOpensAndLeadsToANewGame) {
  manager()->playerStats->data.highscore = 9999;
  manager()->playerStats->data.score = 1234;
  float t0 = DropWithLineOccupied();
  Advance(t0 + 4.8f + 1.f / 60 - Time::time());
  GameOver* screen = gc->gameOver;
  ASSERT_TRUE(screen->object()->activeSelf());
  EXPECT_EQ(engine().audio().history().back().clip, "lose");
  Advance(0.45f);
  EXPECT_FALSE(gc->leaderboardWindow->object()->activeSelf());
  std::string half = screen->scoreLabel->text;
  EXPECT_LT(half.size(), 4u);  // still typing
  Advance(0.1f);
  ASSERT_TRUE(gc->leaderboardWindow->object()->activeSelf());
  EXPECT_FLOAT_EQ(gc->leaderboardWindow->object()->transform.localPosition.y, -240.f);
  EXPECT_EQ(gc->leaderboardWindow->root->childCount(), 0u);
  Advance(1.6f);
  EXPECT_EQ(screen->scoreLabel->text, "1234");
  Handle<GameController> old(gc);
  TapAt(MiddleOf(gc->leaderboardWindow->buttonClose->object()));
  Advance(0.2f);
  ASSERT_NE(controller(), nullptr);
  EXPECT_FALSE(old);
  EXPECT_EQ(controller()->lastAnimal->animalID, 0);  // a fresh game
  EXPECT_EQ(manager()->playerStats->data.score, 0);
}

TEST_F(GameOverTest, ATapLeavesOnlyAfterTheCharacterArrives) {
  manager()->playerStats->data.highscore = 100;
  manager()->playerStats->data.score = 10;
  // The screen alone: its leaderboard would cover it with its own blocker.
  gc->gameOver->leaderboardWindow = nullptr;
  float t0 = DropWithLineOccupied();
  Advance(t0 + 4.8f + 1.f / 60 - Time::time());
  GameOver* screen = gc->gameOver;
  ASSERT_TRUE(screen->object()->activeSelf());
  Handle<GameController> old(gc);
  TapAt(MiddleOf(screen->object()));
  Advance(0.3f);
  EXPECT_TRUE(old);  // too early
  Advance(0.8f);
  EXPECT_TRUE(screen->canClose);
  TapAt(MiddleOf(screen->object()));
  Advance(0.05f);
  EXPECT_TRUE(old);
  Advance(0.1f);
  EXPECT_FALSE(old);
}

// Physics runs on after the end, so merges can still finish or start; none
// of them may write into the cleared field or the reset score.
TEST_F(GameOverTest, MergesAfterTheEndChangeNoSave) {
  manager()->playerStats->data.highscore = 500;
  manager()->playerStats->data.score = 120;
  float t0 = DropWithLineOccupied();
  Advance(t0 + 4.4f - Time::time());
  Jelly* a = PlaceFree(1, {-2.f, -7.f});
  Jelly* b = PlaceFree(1, {-1.9f, -5.9f});
  ASSERT_TRUE(AdvanceUntil([&] { return a->collided && b->collided; }, 0.35f));
  ASSERT_FALSE(Over());  // this merge finishes after the end
  ASSERT_TRUE(AdvanceUntil([&] { return Over(); }, 0.5f));
  const std::string stats = *StoredJson(PlayerStatsStorage::FILE_NAME);
  const std::string field = *StoredJson(GameFieldStorage::FILE_NAME);
  const std::string collection = *StoredJson(InventoryStorage::FILE_NAME);
  EXPECT_EQ(field, R"({"Items":[]})");
  Jelly* c = PlaceFree(2, {2.f, -7.f});  // a new pair that meets after the end
  Jelly* d = PlaceFree(2, {2.1f, -5.8f});
  ASSERT_TRUE(AdvanceUntil([&] { return c->collided || Time::time() > t0 + 7; }, 3));
  Advance(2.f);
  EXPECT_FALSE(c->collided && d->collided) << "no merge starts after the end";
  EXPECT_EQ(*StoredJson(PlayerStatsStorage::FILE_NAME), stats);
  EXPECT_EQ(*StoredJson(GameFieldStorage::FILE_NAME), field);
  EXPECT_EQ(*StoredJson(InventoryStorage::FILE_NAME), collection);
  EXPECT_NE(stats.find(R"({"highscore":500,"score":0,)"), std::string::npos);
  StartApp();  // the player closes the app on the game-over screen
  Advance(0.5f);
  EXPECT_EQ(controller()->animalStartPos->GetComponentsInChildren<Jelly>(false).size(), 1u);  // a fresh game
}

TEST_F(GameOverTest, AWholeGameByThePointerEndsAndTheNextStartIsFresh) {
  // Big animals of different kinds, chosen as after a rewarded advert and
  // dropped by the pointer, fill the box up to the line.
  const int kinds[] = {9, 10, 11, 12};
  const float xs[] = {-2.5f, 2.5f, 0.f, -1.f, 1.5f};
  manager()->playerStats->data.highscore = 100;
  manager()->playerStats->data.score = 25;
  float limit = 200;
  for (int drop = 0; !Over() && limit > 0; limit -= 0.1f) {
    if (gc->lastAnimal && gc->canDropAnimal) {
      EventBus::Emit(EventNames::ANIMAL_SELECTED, kinds[drop % 4]);
      DropAt(xs[drop % 5]);
      ++drop;
    }
    Advance(0.1f);
  }
  ASSERT_TRUE(Over());
  EXPECT_TRUE(gc->gameOver->object()->activeSelf());  // 25 is below the best
  StartApp();  // the player closes the app on the game-over screen
  EXPECT_EQ(manager()->playerStats->data.score, 0);
  EXPECT_EQ(manager()->playerStats->data.highscore, 100);
  Advance(0.5f);
  size_t animals = controller()->animalStartPos->GetComponentsInChildren<Jelly>(false).size();
  EXPECT_EQ(animals, 1u);  // only the held animal
}

}  // namespace

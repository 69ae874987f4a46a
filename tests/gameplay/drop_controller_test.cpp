// The drop loop through the real engine: spawning, the pointer, the drop and what comes next.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "app/windows_on_demand.h"
#include "catalogue/animal_so.h"
#include "collection/map_window.h"
#include "collection/new_animal_window.h"
#include "collection/select_new_animal.h"
#include "collection/select_new_animal_element.h"
#include "core/event_names.h"
#include "core/lite_localization.h"
#include "gameplay/dashed_line.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "monetisation/shop_window.h"
#include "monetisation/timer_before_ad.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "platform/event_bus.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "services/leaderboard_window.h"
#include "support/game_fixture.h"
#include "ui/confirm_window.h"
#include "ui/settings_window.h"

using namespace wz;

namespace {

// Adds two probes to the game fixture that tell an animal in play from the one still in the hand:
// canCollided for the animal as a whole, and simulation of its bodies for the moment of release.
class DropTest : public test::GameFixture {
 protected:
  // The held animal hangs under the same animalStartPos as the dropped ones, so the parent alone
  // cannot tell them apart; canCollided, still false in the hand, keeps it out.
  std::vector<Jelly*> FreeAnimals() {
    std::vector<Jelly*> out;
    for (Jelly* j : controller()->animalStartPos->GetComponentsInChildren<Jelly>(false))
      if (j->canCollided) out.push_back(j);
    return out;
  }
  // Reads only the last of the nine bones, so it relies on the bones being switched on together.
  bool BonesSimulated(Jelly* j) { return j->bones9[8]->GetComponent<Body>()->simulated(); }
};

TEST(NextAnimalRule, BoundsByStepAndMergedAnimals) {
  // The bound is exclusive: ids run from 0 to bound - 1. Below step 15 it is maxMerged + 1 held
  // between 0 and 4, so 2 gives 3, 9 gives 4 and -5 gives 0; from step 15 on it is 4 whatever has
  // been merged.
  struct Case {
    int step, maxMerged, bound;
  } cases[] = {{1, 0, 1}, {14, 1, 2}, {14, 2, 3}, {14, 9, 4}, {14, -5, 0}, {15, 0, 4}, {40, 0, 4}};
  for (auto c : cases) EXPECT_EQ(GameController::NextAnimalBound(c.step, c.maxMerged), c.bound) << c.step << "," << c.maxMerged;
}

TEST(PointerSmoothing, CriticallyDampedStepMatchesTheFormula) {
  Vec3 v{0, 0, 0};
  float dt = 1.f / 60;
  Vec3 p = GameController::SmoothStep({0, 5, 0}, {1, 5, 0}, v, dt);
  // omega = 200, x = 3.333..., k = 1 / (1 + x + 0.48x^2 + 0.235x^3)
  double x = 200.0 * dt, k = 1.0 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
  // The offset from the target is 0 - 1 = -1 and the starting velocity is 0, so t is about -3.333.
  // With k about 0.0544 the step lands at x = 0.764 and leaves a velocity of about 36.3, which the
  // next step would start from.
  double t = (0 + 200.0 * -1.0) * dt;
  EXPECT_NEAR(p.x, 1 + (-1 + t) * k, 1e-5);
  EXPECT_NEAR(v.x, (0 - 200.0 * t) * k, 1e-3);
  EXPECT_FLOAT_EQ(p.y, 5);
  // No overshoot: a step that would pass the target stops on it.
  Vec3 fast{500, 0, 0};
  // Without the stop, 500 units a second would carry the point to about 0.45, far past 0.001. The
  // velocity is passed by reference and must be cleared too, or the next step would leave the
  // target again.
  Vec3 q = GameController::SmoothStep({0, 0, 0}, {0.001f, 0, 0}, fast, dt);
  EXPECT_FLOAT_EQ(q.x, 0.001f);
  EXPECT_EQ(fast, (Vec3{0, 0, 0}));
}

TEST_F(DropTest, AFreshGameHoldsIdZeroAndLabelsShowTheRecord) {
  StartApp();
  Advance(0.1f);
  GameController* gc = controller();
  ASSERT_TRUE(gc->lastAnimal);
  EXPECT_EQ(gc->lastAnimal->animalID, 0);
  // Each spawn adds one to step, and the animal already in the hand counts.
  EXPECT_EQ(gc->step, 1);
  EXPECT_EQ(gc->scoreLabel->text, "Счет: 0");
  EXPECT_EQ(gc->highscoreLabel->text, "Рекорд: 0");
  EXPECT_EQ(gc->moneyLabel->text, ": 0");
  // The flag is set directly, so both labels are refreshed by hand before they are read. The score
  // loses its word, while the money label reads the same either way.
  gc->hideText = true;
  gc->UpdateScoreLabel();
  gc->UpdateMoneyLabel();
  EXPECT_EQ(gc->scoreLabel->text, "0");
  EXPECT_EQ(gc->moneyLabel->text, ": 0");
  EXPECT_TRUE(gc->dashedLineFromAnimal->object()->activeSelf());
  EXPECT_FALSE(gc->btChangeAnimalAD->object()->activeSelf());
  EXPECT_FALSE(gc->btAddMoney->object()->activeSelf());
  EXPECT_FALSE(gc->mapAttention->activeSelf());
}

TEST_F(DropTest, NextIdsStayWithinTheBoundForManyDraws) {
  StartApp();
  GameController* gc = controller();
  struct Case {
    int step, maxMerged;
    std::set<int> expected;
  } cases[] = {{0, 0, {0}}, {0, 1, {0, 1}}, {10, 9, {0, 1, 2, 3}}, {15, 0, {0, 1, 2, 3}}};
  for (auto& c : cases) {
    std::set<int> seen;
    std::map<int, int> counts;
    for (int i = 0; i < 400; ++i) {
      // Every draw starts with an empty hand; destroying the animal also empties the lastAnimal
      // handle.
      if (Jelly* held = gc->lastAnimal.get()) DestroyNow(held->object());
      // Set again on every pass because each spawn raises step: left alone, the rows that start
      // below 15 would soon reach it and draw from all four ids.
      gc->step = c.step;
      gc->maxMergedAnimalId = c.maxMerged;
      gc->dashedLine->triggerStayCount = 0;
      gc->CheckAddNewAnimal();
      int id = gc->lastAnimal->animalID;
      seen.insert(id);
      counts[id]++;
    }
    EXPECT_EQ(seen, c.expected) << c.step << "/" << c.maxMerged;
    // The floor is half of an even share: with four ids each expects 100 of the 400 draws and must
    // pass 50, with two it expects 200 and must pass 100. Chance alone hardly ever falls that low.
    for (int id : c.expected) EXPECT_GT(counts[id], 400 / int(c.expected.size()) / 2);  // about evenly
  }
}

TEST_F(DropTest, TenAnimalsDroppedByThePointerComeToRestInsideTheBox) {
  StartApp();
  GameController* gc = controller();
  const float xs[] = {-3.5f, -2.f, -0.5f, 1.f, 2.5f, 3.5f, -3.f, 0.f, 2.f, -1.5f};
  for (float x : xs) {
    // A release with an empty hand drops nothing, so each of the ten drops has to wait for its
    // animal.
    ASSERT_TRUE(WaitUntilHolding(10.f));
    DropAt(x);
    Advance(0.3f);
  }
  Advance(6.f);
  auto free = FreeAnimals();
  EXPECT_GE(free.size(), 3u);  // chicks merge as they land
  for (Jelly* j : free) {
    for (auto& b : j->bones9) {
      Vec3 p = b->transform.position();
      EXPECT_GT(p.x, gc->field->left);
      EXPECT_LT(p.x, gc->field->right);
      EXPECT_GT(p.y, gc->field->bottom);
      Body* body = b->GetComponent<Body>();
      // Any speed under 0.5 counts as rest; the soft bodies need not be perfectly still.
      EXPECT_LT(body->velocity().Length(), 0.5f);  // at rest
    }
  }
}

TEST_F(DropTest, ReleaseNearAnAnimalInPlayWaitsTwoTenths) {
  StartApp();
  GameController* gc = controller();
  // A free animal just under the spawn point.
  AnimalSO* a = manager()->GetAnimalByID(3);
  Jelly* resting = Clone(*a->prefabGame, gc->animalStartPos);
  // 1.5 units below the spawn height, which keeps the nearest distance under the 2.0 asserted
  // below.
  resting->transform().SetPosition({0, gc->animalStartPos->transform.position().y - 1.5f, 0});
  resting->SetSimulated(true);
  resting->SetSpawning(false);
  Time::SetTimeScale(1);
  // Kept separately because the release empties lastAnimal while the bones of this animal still
  // have to be read.
  Jelly* held = gc->lastAnimal.get();
  ASSERT_LT(gc->CheckNearAnimals(), 2.0f);
  PressDropKey();
  // During the wait the animal is still in the hand: its bones are off and lastAnimal is set. Both
  // change together when the time is up.
  EXPECT_FALSE(BonesSimulated(held));
  EXPECT_TRUE(gc->lastAnimal);
  Advance(0.2f);
  EXPECT_TRUE(BonesSimulated(held));
  EXPECT_FALSE(gc->lastAnimal);
}

TEST_F(DropTest, ReleaseFarFromEveryAnimalFallsAtOnce) {
  StartApp();
  GameController* gc = controller();
  Jelly* held = gc->lastAnimal.get();
  PressDropKey();
  EXPECT_TRUE(BonesSimulated(held));
  EXPECT_FALSE(gc->lastAnimal);
  EXPECT_FALSE(gc->dashedLineFromAnimal->object()->activeSelf());
  // A release while nothing is held does nothing but set the time scale.
  Time::SetTimeScale(0);
  PointerDownAt(0);
  PointerUpAt(0);
  Advance(1.f / 60);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
  EXPECT_FALSE(gc->lastAnimal);
  Advance(0.8f);
  EXPECT_TRUE(gc->lastAnimal);  // the next animal 0.8 s after the press
}

TEST_F(DropTest, TheHeldAnimalFollowsThePointerAndTheNextOneSpawnsThere) {
  StartApp();
  GameController* gc = controller();
  float spawnY = gc->lastAnimal->transform().position().y;
  PointerDownAt(2.f);
  // The follow is smoothed, so one frame is not enough: a single SmoothStep from rest covers about
  // three quarters of the way at this frame rate. Five frames bring the rest under the 0.01
  // tolerance.
  for (int i = 0; i < 5; ++i) {
    PointerMoveTo(2.f);
    Advance(1.f / 60);
  }
  EXPECT_NEAR(gc->lastAnimal->transform().position().x, 2.f, 0.01f);
  EXPECT_NEAR(gc->lastAnimal->transform().position().y, spawnY, 1e-4);
  PointerUpAt(2.f);
  // Longer than the 0.8 s before the next animal, which must appear at the x of the last release
  // and not at the start.
  Advance(1.f);
  ASSERT_TRUE(gc->lastAnimal);
  EXPECT_NEAR(gc->lastAnimal->transform().position().x, 2.f, 0.01f);
  // Beyond the wall the animal stays inside the box.
  PointerMoveTo(40.f);
  Advance(1.f / 60);
  EXPECT_LT(gc->lastAnimal->transform().position().x, gc->field->right);
}

TEST_F(DropTest, ASpawnHeightOfExactlyZeroKeepsEveryAnimalAtTheStart) {
  StartApp();
  GameController* gc = controller();
  float startX = gc->animalStartPos->transform.position().x;
  // A height of 0 reads as no recorded position, so the x of 3 beside it is ignored and the animal
  // appears at the start.
  gc->targetPositionLast = {3.f, 0, 0};  // the recorded height is exactly 0
  DestroyNow(gc->lastAnimal->object());
  gc->AddAnimal(0);
  EXPECT_NEAR(gc->lastAnimal->transform().position().x, startX, 1e-5);
}

TEST_F(DropTest, ChangeAnimalButtonComesFromTheTwentyFirstSmallSpawn) {
  StartApp();
  GameController* gc = controller();
  auto spawn = [&](int id, int stepBefore) {
    if (Jelly* h = gc->lastAnimal.get()) DestroyNow(h->object());
    // AddAnimal raises step by one, so a value of 19 here makes the 20th spawn.
    gc->step = stepBefore;
    gc->AddAnimal(id);
    Advance(3.f);  // the rewarded video loads on the local network
    return gc->btChangeAnimalAD->object()->activeSelf();
  };
  EXPECT_FALSE(spawn(0, 19));  // the 20th spawn
  EXPECT_FALSE(spawn(3, 20));  // the 21st, but id 3
  EXPECT_TRUE(spawn(2, 20));   // the 21st, id 2
  // Depends on the call before it: id 3 would not bring the button out by itself, as the 21st
  // spawn showed, but it does not hide it either.
  EXPECT_TRUE(spawn(3, 30));   // once shown it stays
}

TEST_F(DropTest, KeyboardDropsAndNudges) {
  StartApp();
  GameController* gc = controller();
  float x0 = gc->lastAnimal->transform().position().x;
  engine().input().KeyDown(Key::Left);
  engine().input().KeyDown(Key::Right);
  Advance(0.5f);
  EXPECT_NEAR(gc->lastAnimal->transform().position().x, x0, 1e-3);  // both impulses cancel
  engine().input().KeyUp(Key::Right);
  Advance(0.5f);
  EXPECT_LT(gc->lastAnimal->transform().position().x, x0 - 0.05f);
  engine().input().KeyUp(Key::Left);
  // No frame has run since the key went up, and the tolerance leaves room for the guide to trail
  // the animal a little.
  EXPECT_NEAR(gc->dashedLineFromAnimal->transform().position().x, gc->lastAnimal->transform().position().x, 0.05f);
  engine().input().KeyDown(Key::Space);
  Advance(1.f / 60);
  EXPECT_FALSE(gc->lastAnimal);
}

// A window over the field takes the play keys with the pointer: Space and
// Down drop nothing and Left and Right push nothing while it is open, and
// nothing of it lands once it has closed (the pausing ones stop physics, so
// a drop or a push under them would come out on closing).
TEST_F(DropTest, UnderEveryWindowThePlayKeysDoNothing) {
  struct Row {
    const char* window;  // as opened by name
    // What the player taps to close it; none: it closes by itself.
    std::function<const Component*(GameController&)> closeButton;
  };
  const Row rows[] = {
      {"settings", [](GameController& gc) { return gc.settingsWindow->buttonClose; }},
      {"map", [](GameController& gc) { return gc.mapWindow->buttonClose; }},
      {"new-animal", [](GameController& gc) { return gc.newAnimalWindow->buttonClose; }},
      {"choice", [](GameController& gc) { return gc.selectNewAnimal->elements[0]->btSelect; }},
      {"confirm-exit", [](GameController& gc) { return gc.confirmWindow->button2; }},
      {"confirm-restart", [](GameController& gc) { return gc.confirmWindow->button2; }},
      {"check-internet", [](GameController& gc) { return gc.confirmWindow->button1; }},
      {"leaderboard", [](GameController& gc) { return gc.leaderboardWindow->buttonClose; }},
      {"shop", [](GameController& gc) { return gc.shopWindow->buttonClose; }},
      {"countdown", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.window);
    StartFreshApp();
    ASSERT_TRUE(WaitUntilHolding());
    GameController& gc = *controller();
    const float x0 = gc.lastAnimal->transform().position().x;
    ASSERT_TRUE(WindowsOnDemand::Open(row.window, gc));
    Advance(0.3f);
    ASSERT_TRUE(gc.WindowHoldsInput());
    // A handle reads empty if the animal is destroyed, so a replaced animal cannot be mistaken for
    // the first one.
    const Handle<Jelly> held(gc.lastAnimal.get());

    PressKey(Key::Space);
    PressKey(Key::Down);
    // Left longer than Right: either one alone, or both, would leave a push.
    engine().input().KeyDown(Key::Left);
    Advance(20.f / 60);
    engine().input().KeyUp(Key::Left);
    engine().input().KeyDown(Key::Right);
    Advance(10.f / 60);
    engine().input().KeyUp(Key::Right);
    Advance(1.f / 60);
    EXPECT_TRUE(held && gc.lastAnimal == held.get() && gc.canDropAnimal) << "the window let a drop through";
    // Compared with exactly 0: under a window that stops physics a push would not move the animal
    // yet, but it would already show in the velocity.
    EXPECT_EQ(held->OwnBody()->velocity().x, 0.f) << "the window let a push through";

    if (row.closeButton)
      TapOn(row.closeButton(gc));
    else
      ASSERT_TRUE(AdvanceUntil([&] { return !gc.WindowHoldsInput(); }, 10));
    ASSERT_FALSE(gc.WindowHoldsInput());
    // Time for a late drop or push to show, well past the 0.2 s a release near another animal
    // waits.
    Advance(1);
    // The choice puts its own animal in the hand; the others keep the first.
    ASSERT_TRUE(gc.lastAnimal);
    EXPECT_TRUE(gc.canDropAnimal && !gc.lastAnimal->canCollided) << "the animal fell after the window";
    // A non-empty hand proves little here, as a new animal could have arrived 0.8 s after a drop;
    // it has to be the same one. The choice window is left out because it swaps the animal itself.
    if (std::string(row.window) != "choice") {
      EXPECT_TRUE(gc.lastAnimal == held.get());
    }
    EXPECT_NEAR(gc.lastAnimal->transform().position().x, x0, 1e-4f) << "it moved after the window";
  }
}

TEST_F(DropTest, AnimalSelectedReplacesTheHeldAnimal) {
  StartApp();
  GameController* gc = controller();
  int step = gc->step;
  EventBus::Emit(EventNames::ANIMAL_SELECTED, 3);
  Advance(1.f / 60);
  ASSERT_TRUE(gc->lastAnimal);
  EXPECT_EQ(gc->lastAnimal->animalID, 3);
  // The replacement counts as a spawn like any other.
  EXPECT_EQ(gc->step, step + 1);
  PressDropKey();
  EventBus::Emit(EventNames::ANIMAL_SELECTED, 2);  // nothing held: nothing happens
  EXPECT_FALSE(gc->lastAnimal);
}

TEST_F(DropTest, ADamagedDropIdSpawnsTheFirstAnimal) {
  StartApp();
  GameController* gc = controller();
  DestroyNow(gc->lastAnimal->object());
  // An id outside the catalogue falls back to animal 0 and logs an error, so the player still has
  // something to drop.
  gc->AddAnimal(4242);
  ASSERT_TRUE(gc->lastAnimal);
  EXPECT_EQ(gc->lastAnimal->animalID, 0);
  EXPECT_TRUE(log_->Contains(log::Level::Error, "AddAnimal. AnimalSO not found with id=4242"));
}

}  // namespace

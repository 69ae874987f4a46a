// Which timelines stand still while a window has paused the game (time
// scale 0) and which run on: each rule on game time must wait through a
// pause, each rule on real time must happen during one.
#include <gtest/gtest.h>

#include <functional>

#include "catalogue/animal_so.h"
#include "core/event_names.h"
#include "gameplay/dashed_line.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "monetisation/advert_manager.h"
#include "monetisation/timer_before_ad.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "platform/event_bus.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/sprites.h"
#include "services/leaderboard_window.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

// Each rule is set up at normal speed and stopped just short of its moment, then watched through
// its probe with the time scale at 0. The two tests share this scheme and differ in what the probe
// must say during the pause.
class TimeRulesTest : public test::GameFixture {
 protected:
  using Probe = std::function<bool()>;
  // A probe outlives the setUp call that made it, so it has to capture that call's locals by
  // value. It must still be false when setUp returns, or the pause would prove nothing.
  struct Rule {
    const char* what;
    std::function<Probe()> setUp;  // brings the rule's moment near; the probe tells it has come
  };

  // The key stays down for one frame so that the game sees the press before the release; time
  // moves on by 1/60 s.
  void PressSpace() {
    engine().input().KeyDown(Key::Space);
    Advance(1.f / 60);
    engine().input().KeyUp(Key::Space);
  }
  // Two animals of one id placed to meet; returns them once they touched.
  std::pair<Jelly*, Jelly*> Merge(int id, float x) {
    Jelly* a = PlaceFree(id, {x, -7.f});
    Jelly* b = PlaceFree(id, {x + 0.1f, -5.6f});
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_TRUE(AdvanceUntil([&] { return a->collided && b->collided; }, 5));
    return {a, b};
  }
  // An animal that is still growing counts too, since canCollided is not asked for; the merging
  // pair is passed over by its collided flag.
  Jelly* Born(int id) {
    for (Jelly* j : controller()->animalStartPos->GetComponentsInChildren<Jelly>(false))
      if (j->animalID == id && !j->collided) return j;
    return nullptr;
  }
  // Looks only at the root objects of the active scene, and an inactive one of the same name does
  // not count.
  bool Effect(const std::string& name) {
    Scene* s = SceneManager::ActiveScene();
    for (size_t i = 0; i < s->rootCount(); ++i)
      if (s->root(i)->name == name && s->root(i)->activeSelf()) return true;
    return false;
  }
  // The game restarted on a saved field, run until its first record is placed.
  void Restore(std::vector<GameFieldData> field) {
    WriteSavedGame(field, 3, 0);
    StartApp();
    // Stops at the first record so that the later steps of the restore are still to come when the
    // caller's probe starts.
    ASSERT_TRUE(AdvanceUntil([&] { return !controller()->field->animalsLoadedToField.empty(); }, 1));
  }
  // Drops the held animal and keeps the line occupied until the looks end the game.
  void DropOnAnOccupiedLine() {
    ASSERT_TRUE(WaitUntilHolding());
    PressSpace();
    // The count is set by hand, so the line reads as occupied without an animal having to rest on
    // it.
    controller()->dashedLine->triggerStayCount = 3;
  }
  // The id that two animals of id 0 merge into, taken from the catalogue; rules that wait for a
  // merge result look for it with Born.
  int resultOfChicks() { return manager()->GetAnimalByID(0)->mergedAnimals[0]->id; }
};

TEST_F(TimeRulesTest, RulesOnGameTimeWaitWhileTheGameIsPaused) {
  const Rule rules[] = {
      {"the look 0.8 s after a drop",
       [this]() -> Probe {
         EXPECT_TRUE(WaitUntilHolding());
         PressSpace();
         // The drop empties lastAnimal, so its being filled again is the sign that the look has
         // happened.
         return [this] { return bool(controller()->lastAnimal); };
       }},
      {"the 0.2 s wait of a drop close to an animal in play",
       [this]() -> Probe {
         EXPECT_TRUE(WaitUntilHolding());
         // Put 1.5 below the start point, this animal makes the coming drop a close one.
         PlaceFree(3, {0, controller()->animalStartPos->transform.position().y - 1.5f});
         // Taken before the key press, because the drop clears lastAnimal and the probe still has
         // to follow this animal.
         Handle<Jelly> held(controller()->lastAnimal.get());
         PressSpace();
         return [this, held] { return held && held->canCollided; };
       }},
      {"the looks every second while the line stays occupied",
       [this]() -> Probe {
         DropOnAnOccupiedLine();
         // Waiting for the first look puts the pause between it and the second, which the probe
         // then waits for.
         EXPECT_TRUE(AdvanceUntil([this] { return controller()->animalStayOnStartLine == 1; }, 1));
         return [this] { return controller()->animalStayOnStartLine >= 2; };
       }},
      {"the red flash of the animal on the line",
       [this]() -> Probe {
         EXPECT_TRUE(WaitUntilHolding());
         Handle<Jelly> held(controller()->lastAnimal.get());
         PressSpace();
         controller()->dashedLine->triggerStayCount = 3;
         controller()->dashedLine->triggeredJelly = held;
         EXPECT_TRUE(AdvanceUntil([this] { return controller()->animalStayOnStartLine == 1; }, 1));
         // The flash shows as the green channel sinking, and below one half counts as red.
         return [held] { return held && held->MainSprite()->color.g < 0.5f; };
       }},
      {"the save timers",
       [this]() -> Probe {
         GameController* gc = controller();
         float save = gc->timeForSave, cloud = gc->timeForSaveCloud, ad = gc->timeForAd;
         return [=] {
           // Any one of the three timers moving by more than 0.1 s is enough, so a single timer
           // that ran on would fail the pause.
           return gc->timeForSave < save - 0.1f || gc->timeForSaveCloud < cloud - 0.1f ||
                  gc->timeForAd < ad - 0.1f;
         };
       }},
      {"the score label's punch",
       [this]() -> Probe {
         EventBus::Emit(EventNames::SHAKE_SCORE_TEXT_UI);
         SceneObject* label = controller()->scoreLabel->object();
         return [label] { return std::abs(label->transform.localScale.x - 1.f) > 0.01f; };
       }},
      {"a merge result's growth",
       [this]() -> Probe {
         Merge(0, 2);
         // The wait ends at the birth, while the result is still small; the probe then asks for
         // 0.9 of full scale.
         EXPECT_TRUE(AdvanceUntil([this] { return Born(resultOfChicks()) != nullptr; }, 1));
         return [this] { return Born(resultOfChicks())->transform().localScale.x > 0.9f; };
       }},
      {"the floating points label",
       [this]() -> Probe {
         Merge(0, 2);
         SceneObject* forSpawn = controller()->forSpawn;
         EXPECT_TRUE(AdvanceUntil([forSpawn] { return forSpawn->childCount() > 1; }, 1));
         // The newest child is the last one, and its height now is the base from which the probe
         // measures the rise.
         SceneObject* label = forSpawn->child(forSpawn->childCount() - 1);
         float y0 = label->transform.localPosition.y;
         return [label, y0] { return label->transform.localPosition.y > y0 + 200; };
       }},
      {"the restore placing a record every 0.2 s",
       [this]() -> Probe {
         Restore({{1, -2.f, -7.f, 0}, {2, 2.f, -7.f, 0}, {3, 0.f, -6.f, 0}});
         return [this] { return controller()->field->animalsLoadedToField.size() >= 2; };
       }},
      {"the restore letting big animals fall one by one",
       [this]() -> Probe {
         Restore({{7, 0.f, -6.f, 0}});
         Advance(0.45f);  // the second pass has begun
         // With a single record on the field, nothing but the restore itself decides when this
         // animal is let go.
         Handle<Jelly> big = controller()->field->animalsLoadedToField[0];
         EXPECT_FALSE(big->canCollided);
         return [big] { return big && big->canCollided; };
       }},
  };
  for (const Rule& r : rules) {
    // A new game for each rule, so that an occupied line or a merge from the one before cannot
    // reach into the next.
    StartFreshApp();
    Probe happened = r.setUp();
    ASSERT_FALSE(happened()) << r.what;
    Time::SetTimeScale(0);
    bool early = false;
    // 90 frames of 1/60 s are 1.5 s, longer than the waits of 0.2, 0.8 and 1 s named above, so a
    // rule running on real time would show itself here.
    for (int frame = 0; frame < 90 && !early; ++frame) {
      Advance(1.f / 60);
      early = happened();
    }
    EXPECT_FALSE(early) << r.what << " went on during the pause";
    Time::SetTimeScale(1);
    // The second half of the proof: a rule that never happens at all would pass the pause, but
    // fails here.
    EXPECT_TRUE(AdvanceUntil(happened, 3)) << r.what << " after the pause";
  }
}

TEST_F(TimeRulesTest, RulesOnRealTimeRunOnWhileTheGameIsPaused) {
  const Rule rules[] = {
      {"the merge effect at 0.21 s",
       [this]() -> Probe {
         Merge(0, 2);
         return [this] { return Effect("FxMerge"); };
       }},
      {"the merging pair hidden at 0.3 s",
       [this]() -> Probe {
         auto [a, b] = Merge(0, 2);
         Handle<Jelly> ha(a), hb(b);
         // Both of the pair must be hidden; one alone does not satisfy the probe.
         return [ha, hb] { return !ha->object()->activeSelf() && !hb->object()->activeSelf(); };
       }},
      {"the merge result born at 0.31 s",
       [this]() -> Probe {
         Merge(0, 2);
         return [this] { return Born(resultOfChicks()) != nullptr; };
       }},
      {"the coin label at 0.4 s",
       [this]() -> Probe {
         Merge(0, 2);
         return [this] {
           // True once the label has caught up with the stored sum. The merge must therefore have
           // paid by the time the two touch, or label and sum would already agree before the
           // pause.
           return controller()->moneyLabel->text == ": " + std::to_string(manager()->playerStats->data.money);
         };
       }},
      {"the chain end's big effect at 0.21 s",
       [this]() -> Probe {
         int end = 0;
         // Finds an animal with nothing left to merge into; if several qualify, the last in the
         // list is used.
         for (AnimalSO* a : manager()->animalsList)
           if (a->mergedAnimals.empty()) end = a->id;
         // Placed side by side with centres 4.4 apart, where Merge would put them only about 1.4
         // apart, and so given 8 s to meet instead of 5.
         Jelly* a = PlaceFree(end, {-2.2f, -5.f});
         Jelly* b = PlaceFree(end, {2.2f, -5.f});
         EXPECT_TRUE(AdvanceUntil([&] { return a->collided && b->collided; }, 8));
         return [this] { return Effect("FxChainEnd"); };
       }},
      {"the leaderboard 0.5 s after game over",
       [this]() -> Probe {
         DropOnAnOccupiedLine();
         // The looks come a second apart and it takes several to end the game, hence the longer
         // limit.
         EXPECT_TRUE(AdvanceUntil([this] { return controller()->IsGameOver(); }, 6));
         return [this] { return controller()->leaderboardWindow->object()->activeSelf(); };
       }},
      {"a restored small animal falling 0.05 s after it is placed",
       [this]() -> Probe {
         Restore({{1, 0.f, -7.f, 0}});
         Handle<Jelly> placed = controller()->field->animalsLoadedToField[0];
         return [placed] { return placed && placed->canCollided; };
       }},
      {"saving allowed again 1 s after the restore gives back the held animal",
       [this]() -> Probe {
         Restore({{1, 0.f, -7.f, 0}});
         // Saving is still off at this point; the pause starts as the held animal returns, with
         // the one-second wait ahead.
         EXPECT_TRUE(AdvanceUntil([this] { return bool(controller()->lastAnimal); }, 2));
         return [this] { return controller()->canSaveGameField; };
       }},
      {"the advert break's next number 0.75 s after the first",
       [this]() -> Probe {
         EXPECT_TRUE(WaitUntilHolding());
         // The advert has to be loaded before the drop, and the timer set below zero makes it due,
         // so that the drop starts the break.
         AdvertManager::Instance().CacheInterstitial();
         EXPECT_TRUE(AdvanceUntil([] { return AdvertManager::Instance().IsInterstitialReady(); }, 3));
         controller()->SetTimeForAd(-1);
         PressSpace();
         TimerBeforeAd* timer = controller()->timerBeforeAdWindow;
         // The first number leaves counter at kCount - 1, so anything lower means the count has
         // moved on.
         return [timer] { return timer->counter < TimerBeforeAd::kCount - 1; };
       }},
      {"the sign-in one second after the start, the cloud copy's answers, then the game scene",
       [this]() -> Probe {
         // The app is stopped before its data folder is replaced, then started without going on to
         // the game, so controller() stays null until the game scene is up.
         StopApp();
         data_ = std::make_unique<test::TempDir>();
         WriteStandInSettings(R"({"gamesServices": {"latencySeconds": 0.05}})");
         StartApp({.startGame = false});
         return [this] { return controller() != nullptr; };
       }},
  };
  for (const Rule& r : rules) {
    StartFreshApp();
    Probe happened = r.setUp();
    ASSERT_FALSE(happened()) << r.what;
    Time::SetTimeScale(0);
    // The limit of 1.5 s leaves room for the longest waits named above, which are one second, and
    // the time scale is 0 throughout.
    EXPECT_TRUE(AdvanceUntil(happened, 1.5f)) << r.what << " waited for the pause to end";
    // Back to normal speed, so that the next rule's setUp can run its game-time steps.
    Time::SetTimeScale(1);
  }
}

}  // namespace

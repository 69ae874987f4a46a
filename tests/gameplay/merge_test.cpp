// The merge rule and its timeline, in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "catalogue/animal_so.h"
#include "core/event_names.h"
#include "gameplay/add_poins_show_ui.h"
#include "gameplay/dashed_line.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "platform/event_bus.h"
#include "platform/json.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

class MergeTest : public test::GameFixture {
 protected:
  // The base set-up has to run before the app starts, and the controller can be fetched only from
  // a running app.
  void SetUp() override {
    GameFixture::SetUp();
    StartApp();
    gc = controller();
    // Keep the held animal out of the way: it is on the spawn layer and cannot merge.
  }
  std::vector<Jelly*> Animals(int id, bool freeOnly = false) {
    std::vector<Jelly*> out;
    // Passing false leaves out inactive objects, so a merged pair stops counting once it is
    // hidden, even though it still exists for a while. The held animal is left out by identity,
    // since it may have the same id.
    for (Jelly* j : gc->animalStartPos->GetComponentsInChildren<Jelly>(false))
      if (j->animalID == id && j != gc->lastAnimal.get() && (!freeOnly || j->canCollided)) out.push_back(j);
    return out;
  }
  // Frames until both animals are taken into a merge; returns the time of the contact.
  float RunUntilMerged(Jelly* a, Jelly* b, float limit = 5) {
    // If the limit runs out, the failure is recorded but the test goes on, and the returned time
    // is then not that of a contact.
    EXPECT_TRUE(AdvanceUntil([&] { return a->collided && b->collided; }, limit));
    return Time::unscaledTime();
  }
  // Looks only at the roots of the active scene, and a switched-off effect does not count.
  size_t EffectCount(const std::string& name) {
    size_t n = 0;
    Scene* s = SceneManager::ActiveScene();
    for (size_t i = 0; i < s->rootCount(); ++i)
      if (s->root(i)->name == name && s->root(i)->activeSelf()) ++n;
    return n;
  }
  GameController* gc = nullptr;
};

TEST_F(MergeTest, TwoChicksMergeOnTheTimeline) {
  AnimalSO* chick = manager()->GetAnimalByID(0);
  // No alternative has been chosen in this test, so the first one is the expected result.
  int resultId = chick->mergedAnimals[0]->id;
  PlayerStatsData before = manager()->playerStats->data;
  int scoreEvents = 0;
  EventBus::Listen(EventNames::UPDATE_SCORE_TEXT_UI, {this, "t"}, [&] { ++scoreEvents; });

  Jelly* a = PlaceFree(0, {0, -7.f});
  Jelly* b = PlaceFree(0, {0.2f, -5.5f});
  // The pair is destroyed before the test ends. Handles turn false at that point, whereas the raw
  // pointers would dangle.
  Handle<Jelly> ha(a), hb(b);
  float t0 = RunUntilMerged(a, b);
  // At the contact: rewards, the collection count, the early-game limit.
  EXPECT_EQ(manager()->playerStats->data.score, before.score + chick->points);
  EXPECT_EQ(manager()->playerStats->data.money, before.money + chick->money);
  EXPECT_EQ(manager()->inventoryStorage->GetInventoryData(resultId)->collectedCount, 1);
  EXPECT_EQ(gc->maxMergedAnimalId, resultId);
  EXPECT_NE(StoredJson(InventoryStorage::FILE_NAME)->find("\"collectedCount\":1"), std::string::npos);

  // Each wait is measured from the contact, not from the previous step, so frame rounding does not
  // add up along the timeline. The lower bound of zero covers a moment that has already passed.
  auto at = [&](float t) { Advance(std::max(0.f, t0 + t - Time::unscaledTime())); };
  at(0.2f);
  EXPECT_EQ(EffectCount("FxMerge"), 0u);
  // The effect is due 0.21 s after the contact; the extra frame allows for the moment falling
  // between two frames.
  at(0.21f + 1.f / 60);
  EXPECT_EQ(EffectCount("FxMerge"), 1u);
  EXPECT_EQ(gc->forSpawn->childCount(), 2u);  // the template and one floating label
  EXPECT_TRUE(a->object()->activeSelf());
  at(0.3f);
  // Hidden but not yet destroyed: the handles are still valid here and turn false only at the last
  // step.
  EXPECT_FALSE(ha->object()->activeSelf());
  EXPECT_FALSE(hb->object()->activeSelf());
  EXPECT_GE(scoreEvents, 1);
  EXPECT_TRUE(Animals(resultId).empty());
  at(0.31f + 1.f / 60);
  auto born = Animals(resultId);
  ASSERT_EQ(born.size(), 1u);
  EXPECT_LT(born[0]->transform().localScale.x, 0.4f);
  EXPECT_FALSE(born[0]->canCollided);  // growing: cannot merge yet
  // Birth at 0.31 s plus 0.3 s of growth gives 0.61 s. Only at full size may the newborn merge,
  // and by then the field has been saved with it.
  at(0.61f + 2.f / 60);
  EXPECT_NEAR(born[0]->transform().localScale.x, 1.f, 1e-3);
  EXPECT_TRUE(born[0]->canCollided);
  std::string field = *StoredJson(GameFieldStorage::FILE_NAME);
  EXPECT_NE(field.find("\"animalID\":" + std::to_string(resultId)), std::string::npos);
  EXPECT_EQ(field.find("\"animalID\":0,"), std::string::npos);  // the two chicks are gone from the save
  at(2.3f + 2.f / 60);
  EXPECT_FALSE(ha);
  EXPECT_FALSE(hb);
}

TEST_F(MergeTest, ThreeEqualAnimalsGiveOneMerge) {
  Jelly* a = PlaceFree(1, {-0.45f, -7.2f});
  Jelly* b = PlaceFree(1, {0.45f, -7.2f});
  Jelly* c = PlaceFree(1, {0, -6.4f});
  (void)a; (void)b; (void)c;
  // Long enough for the contact and the whole 0.61 s timeline, so the newborn is there to be
  // counted.
  Advance(1.5f);
  int next = manager()->GetAnimalByID(1)->mergedAnimals[0]->id;
  EXPECT_EQ(Animals(next).size(), 1u);
  // The pair is hidden by now, so the one left is the third animal, which no merge took.
  EXPECT_EQ(Animals(1).size(), 1u);
}

TEST_F(MergeTest, HeldGrowingOrMergingPartnersDoNotMerge) {
  Jelly* free = PlaceFree(2, {0, -7.f});
  Jelly* held = Clone(*manager()->GetAnimalByID(2)->prefabGame, gc->animalStartPos);
  held->transform().SetPosition({0, -5.8f, 0});
  held->SetSimulated(false);  // held or growing: its own body only, cannot merge
  // With gravity on, its own body drops onto the free animal, so the two meet and the refusal to
  // merge is really put to the test.
  held->OwnBody()->SetGravityScale(1);
  Advance(1.5f);
  EXPECT_FALSE(free->collided);
  EXPECT_FALSE(held->collided);
}

TEST_F(MergeTest, ChainEndGivesRewardsAndTheBigEffectOnly) {
  AnimalSO* end = nullptr;
  // The end of the chain is an animal with no merge results. If there were several, the last in
  // the list would be used.
  for (AnimalSO* r : manager()->animalsList)
    if (r->mergedAnimals.empty()) end = r;
  ASSERT_NE(end, nullptr);
  int score = manager()->playerStats->data.score;
  Jelly* a = PlaceFree(end->id, {-2.2f, -5.f});
  Jelly* b = PlaceFree(end->id, {2.2f, -5.f});
  std::string fieldBefore = StoredJson(GameFieldStorage::FILE_NAME).value_or("");
  size_t sounds = 0;
  float t0 = RunUntilMerged(a, b, 8);
  EXPECT_EQ(manager()->playerStats->data.score, score + end->points);
  // Taken after the contact, so that sounds of the fall and the contact are left out and only one
  // played with the effect would raise the count.
  sounds = engine().audio().history().size();
  Advance(t0 + 0.21f + 1.f / 60 - Time::unscaledTime());
  EXPECT_EQ(EffectCount("FxChainEnd"), 1u);
  EXPECT_EQ(engine().audio().history().size(), sounds);  // no merge sound
  Advance(1.f);
  for (Jelly* j : gc->animalStartPos->GetComponentsInChildren<Jelly>(false))
    EXPECT_TRUE(j == gc->lastAnimal.get() || j->collided);  // nothing was born
  // The new best score is saved at once, and with it the field without the
  // pair: a restart cannot pay the pair a second time.
  std::string field = StoredJson(GameFieldStorage::FILE_NAME).value_or("");
  EXPECT_NE(field, fieldBefore);
  // The comma closes the number: without it, a search for id 2 would also find 20. The score below
  // is closed in the same way.
  EXPECT_EQ(field.find("\"animalID\":" + std::to_string(end->id) + ","), std::string::npos) << field;
  EXPECT_NE(StoredJson(PlayerStatsStorage::FILE_NAME)
                ->find("\"score\":" + std::to_string(score + end->points) + ","),
            std::string::npos);
}

TEST_F(MergeTest, ABadSelectedIndexFallsBackToTheFirstAlternative) {
  AnimalSO* chick = manager()->GetAnimalByID(0);
  ASSERT_EQ(chick->mergedAnimals.size(), 2u);
  // With two alternatives the valid indexes are 0 and 1, so 3 is out of range. The merge must log
  // the error and still create the first alternative.
  manager()->inventoryStorage->ChangeSelectedIndex(0, 3);
  Jelly* a = PlaceFree(0, {0, -7.f});
  Jelly* b = PlaceFree(0, {0.1f, -5.8f});
  RunUntilMerged(a, b);
  EXPECT_TRUE(log_->Contains(log::Level::Error, "Bad data! animalID=0 animalsN=2 selectedMergedAnimalIndex=3"));
  Advance(0.4f);
  EXPECT_EQ(Animals(chick->mergedAnimals[0]->id).size(), 1u);
}

TEST_F(MergeTest, TheChosenAlternativeIsCreated) {
  AnimalSO* chick = manager()->GetAnimalByID(0);
  manager()->inventoryStorage->ChangeSelectedIndex(0, 1);
  Jelly* a = PlaceFree(0, {0, -7.f});
  Jelly* b = PlaceFree(0, {0.1f, -5.8f});
  RunUntilMerged(a, b);
  // Birth comes 0.31 s after the contact, so 0.4 s is enough for the newborn to exist, though it
  // is still growing.
  Advance(0.4f);
  EXPECT_EQ(Animals(chick->mergedAnimals[1]->id).size(), 1u);
}

TEST_F(MergeTest, CountersAtTheLimitStayThere) {
  const int kMax = std::numeric_limits<int32_t>::max();
  AnimalSO* chick = manager()->GetAnimalByID(0);
  int resultId = chick->mergedAnimals[0]->id;
  // Score and best start one below the limit and the coins exactly on it. A plain addition would
  // overflow the 32-bit range; the counters must stop at 2147483647 instead.
  PlayerStatsData stats;
  stats.highscore = kMax - 1;
  stats.score = kMax - 1;
  stats.money = kMax;
  WriteStored(PlayerStatsStorage::FILE_NAME, wz::json::Write(stats));
  WriteStored(InventoryStorage::FILE_NAME,
              R"({"Items":[{"animalID":)" + std::to_string(resultId) + R"(,"collectedCount":2147483647}]})");
  // SetUp has already started the app once. It is started again so that the files just written are
  // loaded, and the controller must be fetched anew because the old pointer belongs to the earlier
  // run.
  StartApp();
  gc = controller();
  Jelly* a = PlaceFree(0, {0, -7.f});
  Jelly* b = PlaceFree(0, {0.1f, -5.8f});
  RunUntilMerged(a, b);
  Advance(1.f);
  auto saved = wz::json::Read<PlayerStatsData>(*StoredJson(PlayerStatsStorage::FILE_NAME));
  EXPECT_EQ(saved->score, kMax);
  EXPECT_EQ(saved->highscore, kMax);
  EXPECT_EQ(saved->money, kMax);
  EXPECT_NE(StoredJson(InventoryStorage::FILE_NAME)->find(R"("collectedCount":2147483647)"),
            std::string::npos);
}

TEST_F(MergeTest, FloatingLabelShowsPointsAndCoins) {
  Jelly* a = PlaceFree(3, {0, -7.f});
  Jelly* b = PlaceFree(3, {0.1f, -5.5f});
  float t0 = RunUntilMerged(a, b);
  Advance(t0 + 0.21f + 1.f / 60 - Time::unscaledTime());
  AnimalSO* bunny = manager()->GetAnimalByID(3);
  Label* points = nullptr;
  // The label's template is also a child here but is inactive, so the active child is the label of
  // this merge.
  for (size_t i = 0; i < gc->forSpawn->childCount(); ++i)
    if (gc->forSpawn->child(i)->activeSelf()) points = gc->forSpawn->child(i)->GetComponent<Label>();
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->text, "+" + std::to_string(bunny->points));
  // The search includes the object itself and lists it first: index 0 is the points label and
  // index 1 the coins label below it.
  EXPECT_EQ(points->object()->GetComponentsInChildren<Label>()[1]->text, "+" + std::to_string(bunny->money));
}

struct LabelPlaceCase {
  const char* name;
  std::vector<Vec2> animals;  // chicks placed free, in pairs that touch (offsets from the box's corner)
  // Mirrors the placing: x is then measured leftwards from the right wall, so an offset of 0.6
  // means right - 0.6. Heights are measured from the floor either way.
  bool fromRight;
};

// "+N" labels of merges at the floor and at the walls rise inside the box,
// their text whole and readable, however many come at once.
TEST_F(MergeTest, FloatingLabelsRiseInsideTheBox) {
  const LabelPlaceCase cases[] = {
      {"bottom left", {{0.6f, 0.6f}, {0.7f, 1.6f}}, false},
      {"bottom right", {{0.6f, 0.6f}, {0.7f, 1.6f}}, true},
      // Two merges at once, one above the other: the lower label has no room
      // under the upper one and rises beside it.
      {"two pairs one over the other on the floor", {{2.0f, 0.6f}, {2.1f, 1.6f}, {2.0f, 2.8f}, {2.1f, 3.8f}}, false},
  };
  for (const LabelPlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    StopApp();
    test::GameOptions options;
    options.render = true;
    StartFreshApp(options);
    gc = controller();
    for (const Vec2& at : c.animals)
      PlaceFree(0,
                {c.fromRight ? gc->field->right - at.x : gc->field->left + at.x, gc->field->bottom + at.y});
    Renderer& r = *engine().renderer();
    // Screen y grows downwards, so the field's top-left corner gives the smallest allowed x and y
    // and its bottom-right corner the largest.
    const Vec2 topLeft = gc->cam->WorldToScreen({gc->field->left, gc->field->top, 0});
    const Vec2 bottomRight = gc->cam->WorldToScreen({gc->field->right, gc->field->bottom, 0});
    int seen = 0;
    bool inside = true;
    // Four seconds of frames, to follow the labels from the merge through their rise. The first
    // text outside the box ends the loop, so one fault is not reported again for every later
    // frame.
    for (int frame = 0; frame < 4 * 60 && inside; ++frame) {
      Advance(1.f / 60);
      std::vector<std::pair<const SceneObject*, RectF>> texts;  // by the floating label they belong to
      for (Label* l : gc->forSpawn->GetComponentsInChildren<Label>()) {
        if (l->text.empty()) continue;
        ++seen;
        // The text as drawn: fitted to its rectangle at its scale, centred in it.
        const RectF box = l->object()->GetComponent<Rect>()->ScreenRect();
        // The label's own scale is what remains after taking out the canvas scale. With a width of
        // 200, a canvas scale of 0.5 and a box 150 pixels wide it is 150 / 100 = 1.5, and a font
        // size of 40 is drawn at 40 x 0.5 x 1.5 = 30 pixels.
        const float drawnScale = box.w / (l->object()->GetComponent<Rect>()->sizeDelta.x * CanvasScale(r));
        const int px = int(std::lround(l->fontSize * CanvasScale(r) * drawnScale));
        const Vec2 size = r.MeasureText(l->text, l->FittedPixelSize(r, px, box.w, box.h), l->weight);
        const float x = box.x + (box.w - size.x) / 2, y = box.y + (box.h - size.y) / 2;
        inside = x >= topLeft.x - 0.5f && x + size.x <= bottomRight.x + 0.5f && y >= topLeft.y - 0.5f &&
                 y + size.y <= bottomRight.y + 0.5f;
        EXPECT_TRUE(inside) << l->text << " at frame " << frame << ": " << x << ", " << y << " to " << x + size.x
                            << ", " << y + size.y;
        // Fitting may shrink the text by a fifth at most: a nominal 30 pixels must stay at 24 or
        // more.
        EXPECT_GE(float(l->FittedPixelSize(r, px, box.w, box.h)), 0.8f * float(px)) << "readable: " << l->text;
        if (!inside) break;
        // The points label sits on the floating object itself and the coins label on a child of
        // it. Both resolve to the same owner, so the two lines of one label are not compared with
        // each other.
        const SceneObject* owner = l->object()->GetComponent<AddPoinsShowUI>() ? l->object() : l->object()->parent();
        for (const auto& [other, rect] : texts) {
          if (other == owner) continue;
          // The comparisons are strict, so texts that merely share an edge do not count as
          // overlapping. Each text is checked against those collected earlier in the same frame,
          // which covers every pair once.
          EXPECT_FALSE(x < rect.x + rect.w && rect.x < x + size.x && y < rect.y + rect.h && rect.y < y + size.y)
              << "two labels over each other at frame " << frame;
        }
        texts.push_back({owner, {x, y, size.x, size.y}});
      }
    }
    // If no label ever appeared, the checks in the loop would never run and the test would pass
    // without proving anything.
    EXPECT_GT(seen, 0) << "the merges showed their labels";
  }
}

}  // namespace

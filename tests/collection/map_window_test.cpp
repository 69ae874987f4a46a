// The collection map window: built anew from the chain on every opening,
// the first animal at the bottom, where the first opening shows; scrolling
// by drag with inertia and by the wheel; the game stopped while it is open;
// the attention mark on the map button.
#include "collection/map_window.h"

#include <gtest/gtest.h>

#include "collection/collection_fixture.h"
#include "core/event_names.h"
#include "gameplay/game_controller.h"
#include "platform/app.h"
#include "platform/event_bus.h"
#include "platform/input.h"
#include "platform/sprites.h"

using namespace wz;

namespace {

class MapWindowTest : public test::CollectionFixture {
 protected:
  float ScreenTop(const Component* c) { return c->object()->GetComponent<Rect>()->ScreenRect().y; }
  RectF View() { return list()->object()->GetComponent<Rect>()->ScreenRect(); }
};

TEST_F(MapWindowTest, TheMapButtonOpensTheWholeChainWithTheFirstAnimalAtTheBottom) {
  StartApp();
  EXPECT_EQ(Time::timeScale(), 1);
  OpenMap();
  ASSERT_TRUE(map()->isOpen());
  EXPECT_EQ(Time::timeScale(), 0);  // the game stands still under the map
  float t = Time::time();
  Advance(1);
  EXPECT_EQ(Time::time(), t);

  // Row, arrow, row, ..., row: the chain through the first alternative of every step.
  std::vector<AnimalSO*> chain;
  for (AnimalSO* a = manager()->animalsList.front();; a = a->mergedAnimals.front()) {
    chain.push_back(a);
    if (a->mergedAnimals.empty()) break;
  }
  SceneObject* content = map()->scrollContent;
  ASSERT_EQ(content->childCount(), chain.size() * 2 - 1);
  std::vector<MapElement*> rows = Rows();
  ASSERT_EQ(rows.size(), chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    SCOPED_TRACE(chain[i]->key);
    EXPECT_EQ(content->child(2 * i)->GetComponent<MapElement>(), rows[i]);
    EXPECT_EQ(rows[i]->animalsData.front(), chain[i]);
    if (i == 0)
      EXPECT_TRUE(rows[i]->animalParentData.empty());
    else
      EXPECT_EQ(rows[i]->animalParentData, rows[i - 1]->animalsData);
    if (i + 1 < chain.size()) {
      // The arrow between two rows is the template at half its height.
      Rect* arrow = content->child(2 * i + 1)->GetComponent<Rect>();
      Rect* tmpl = map()->prefabMapArrow->GetComponent<Rect>();
      EXPECT_FLOAT_EQ(arrow->sizeDelta.y, tmpl->sizeDelta.y / 2);
      EXPECT_FLOAT_EQ(arrow->sizeDelta.x, tmpl->sizeDelta.x);
      // Each step is drawn above the one it grows from.
      EXPECT_LT(ScreenTop(rows[i + 1]), ScreenTop(rows[i]));
    }
  }
  // The first opening shows the bottom end: the first animal, in view.
  EXPECT_FLOAT_EQ(list()->verticalNormalizedPosition(), 0);
  EXPECT_GT(list()->maxScrollOffset(), 0);
  RectF first = rows.front()->object()->GetComponent<Rect>()->ScreenRect();
  EXPECT_GE(first.y, View().y);
  EXPECT_LE(first.y + first.h, View().y + View().h + 1);

  Tap(map()->buttonClose);
  EXPECT_FALSE(map()->isOpen());
  EXPECT_EQ(Time::timeScale(), 1);
  Advance(1);
  EXPECT_GT(Time::time(), t);
}

TEST_F(MapWindowTest, EveryOpeningBuildsTheMapAnewAndOnlyTheFirstMovesTheList) {
  StartApp();
  OpenMap();
  Wheel(View().Center(), 3);  // up the chain
  const float offset = list()->scrollOffset();
  ASSERT_LT(offset, list()->maxScrollOffset());
  Handle<MapElement> oldFrogRow(RowOf(2));
  EXPECT_FALSE(oldFrogRow->roundCircle->activeSelf());
  Tap(map()->buttonClose);
  Advance(0.5f);

  // Frogs made meanwhile show on the next opening, in rows built anew.
  manager()->inventoryStorage->GetOrCreateInventoryData(2)->collectedCount = 4;
  OpenMap();
  EXPECT_FALSE(oldFrogRow);
  EXPECT_EQ(Rows().size(), map()->scrollContent->childCount() / 2 + 1);
  MapElement* frogRow = RowOf(2);
  EXPECT_TRUE(frogRow->roundCircle->activeSelf());
  EXPECT_EQ(frogRow->labelCollectedCount->text, "x4");
  EXPECT_FLOAT_EQ(list()->scrollOffset(), offset);
}

TEST_F(MapWindowTest, TheListFollowsADragCoastsAfterItAndTheWheelScrollsBySteps) {
  StartApp();
  OpenMap();
  const float bottom = list()->scrollOffset();
  const Vec2 mid = View().Center();
  // Drawing the finger down the screen brings the rows above into view.
  Drag(mid, mid + Vec2{0, 200}, 6);
  const float released = list()->scrollOffset();
  EXPECT_LT(released, bottom - 300);  // 200 screen pixels are 400 canvas units
  Advance(0.3f);                      // it coasts on real time, the game being stopped
  const float coasted = list()->scrollOffset();
  EXPECT_LT(coasted, released - 20);
  Advance(6);
  EXPECT_EQ(list()->velocity(), 0);

  // The wheel: one notch is one step up the list, and nothing coasts after it.
  const float before = list()->scrollOffset();
  Wheel(mid, 1);
  EXPECT_FLOAT_EQ(list()->scrollOffset(), before - list()->wheelStep);
  Wheel(mid, -2);
  EXPECT_FLOAT_EQ(list()->scrollOffset(), before + list()->wheelStep);
  Advance(0.5f);
  EXPECT_FLOAT_EQ(list()->scrollOffset(), before + list()->wheelStep);
}

TEST_F(MapWindowTest, ADragThatStartsOnAnArrowScrollsAndLeafsNothing) {
  StartWith({{1, 5}, {14, 0, true}}, 0);
  OpenMap();
  MapElement* mice = RowOf(1);
  ScrollIntoView(mice);
  const float offset = list()->scrollOffset();
  Vec2 arrow = CentreOf(mice->arrowNext->object());
  Drag(arrow, arrow + Vec2{0, 120}, 6);
  EXPECT_NE(list()->scrollOffset(), offset);
  EXPECT_EQ(mice->selectedIndex, 0);
  EXPECT_EQ(Stored(0)->selectedMergeIndex, 0);
}

TEST_F(MapWindowTest, TheBackKeyClosesTheMap) {
  StartApp();
  OpenMap();
  engine().input().KeyDown(Key::Escape);
  Advance(1.f / 60);
  engine().input().KeyUp(Key::Escape);
  EXPECT_FALSE(map()->isOpen());
  EXPECT_EQ(Time::timeScale(), 1);
}

// The mark on the map button: hidden when the scene starts, shown when a
// merge makes an animal whose unlockable alternative can now be bought
// (two frogs make a bunny and earn a coin; the owl, the bunny's second
// alternative, costs 80 coins and five kittens), hidden again when the map opens.
TEST_F(MapWindowTest, TheMapButtonIsMarkedWhenAMergeMakesAnAnimalBuyable) {
  const test::MarkCase cases[] = {
      {"kittens and coins enough", {{4, 5}}, 79, true},
      {"a coin short", {{4, 5}}, 78, false},
      {"a kitten short", {{4, 4}}, 500, false},
      {"the owl already bought", {{4, 5}, {15, 0, true}}, 500, false},
  };
  for (const test::MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(c.collection, c.money);
    ASSERT_NE(controller()->mapAttention, nullptr);
    EXPECT_FALSE(controller()->mapAttention->activeSelf());
    MergeTwo(2);
    EXPECT_EQ(controller()->mapAttention->activeSelf(), c.marked);
    if (c.marked) {
      OpenMap();
      EXPECT_FALSE(controller()->mapAttention->activeSelf());
    }
  }
}

}  // namespace

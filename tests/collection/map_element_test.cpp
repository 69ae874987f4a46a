// A row of the collection map: leafing through the alternatives of a step,
// the badge, the saved choice, the mark on the right arrow and the rows that
// draw their last animal whole. Two chicks make a mouse (free) or a hamster
// (30 coins and five mice); two bunnies a kitten (free) or an owl (80 coins
// and five kittens).
#include "collection/map_element.h"

#include <gtest/gtest.h>

#include "collection/collection_fixture.h"
#include "collection/conditions_panel.h"
#include "core/event_names.h"
#include "gameplay/game_controller.h"
#include "platform/app.h"
#include "platform/event_bus.h"
#include "services/google_play_manager.h"
#include "ui/palette.h"

using namespace wz;

namespace {

constexpr int kChick = 0, kMouse = 1, kFrog = 2, kBunny = 3, kKitten = 4, kElephant = 13, kHamster = 14;

class MapElementTest : public test::CollectionFixture {
 protected:
  AnimalSO* Animal(int id) { return manager()->GetAnimalByID(id); }
  int StoredChoice(int animalID) {
    auto text = StoredJson(InventoryStorage::FILE_NAME);
    if (!text) return -1;
    for (auto& e : InventoryStorage::ParseJsonList(*text, false))
      if (e.animalID == animalID) return e.selectedMergeIndex;
    return -1;
  }
  // Grows the next merge result of the chicks: true when it is a `id`.
  bool NextChickMergeMakes(int id) {
    MergeTwo(kChick);
    Advance(0.5f);
    for (Jelly* j : controller()->animalStartPos->GetComponentsInChildren<Jelly>(false))
      if (j->animalID == id && j != controller()->lastAnimal.get()) return true;
    return false;
  }
};

TEST_F(MapElementTest, LeafingOntoAnAlternative) {
  struct Case {
    const char* name;
    bool hamsterBought;
    bool panel;       // the conditions of the hamster are shown
    int savedChoice;  // the chick's choice in the file afterwards
  } cases[] = {
      {"available: chosen and saved at once", true, false, 1},
      {"locked: its conditions, nothing saved", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith({{kChick, 0}, {kMouse, 5}, {kHamster, 0, c.hamsterBought}}, 250);
    OpenMap();
    MapElement* row = RowOf(kMouse);
    EXPECT_EQ(row->selectedIndex, 0);
    EXPECT_FALSE(row->arrowPrev->interactable);
    EXPECT_TRUE(row->arrowNext->interactable);
    manager()->googlePlayManager->needSaveGame = false;

    TapNext(row);
    EXPECT_EQ(row->selectedIndex, 1);
    EXPECT_EQ(row->image->sprite, Animal(kHamster)->GetAnimalSprite());
    EXPECT_TRUE(row->arrowPrev->interactable);
    EXPECT_FALSE(row->arrowNext->interactable);
    EXPECT_EQ(row->conditionsPanel->isShown(), c.panel);
    EXPECT_EQ(row->imageLock->object()->activeInHierarchy(), c.panel);
    EXPECT_EQ(Stored(kChick)->selectedMergeIndex, c.savedChoice);
    EXPECT_EQ(StoredChoice(kChick), c.savedChoice);
    // A choice on the map stays on the device: no cloud copy is asked for.
    EXPECT_FALSE(manager()->googlePlayManager->needSaveGame);

    // Again: a locked hamster is shown again from the saved choice, never leafed past.
    TapNext(row);
    EXPECT_EQ(row->selectedIndex, 1);
    EXPECT_EQ(row->conditionsPanel->isShown(), c.panel);
    TapPrev(row);
    EXPECT_EQ(row->selectedIndex, 0);
    EXPECT_FALSE(row->conditionsPanel->isShown());
    EXPECT_EQ(StoredChoice(kChick), 0);
    if (c.hamsterBought) {
      TapNext(row);
      Tap(map()->buttonClose);
      // The next merge of two chicks makes the chosen hamster.
      EXPECT_TRUE(NextChickMergeMakes(kHamster));
    }
  }
}

TEST_F(MapElementTest, LeafingClosesTheConditionsOpenInOtherRows) {
  StartWith({{kMouse, 5}, {kKitten, 5}}, 250);
  OpenMap();
  MapElement* mice = RowOf(kMouse);
  MapElement* kittens = RowOf(kKitten);
  TapNext(mice);
  ASSERT_TRUE(mice->conditionsPanel->isShown());
  TapNext(kittens);
  EXPECT_TRUE(kittens->conditionsPanel->isShown());
  EXPECT_EQ(kittens->selectedIndex, 1);
  EXPECT_FALSE(mice->conditionsPanel->isShown());
  EXPECT_EQ(mice->selectedIndex, 0);  // back on the saved choice
}

TEST_F(MapElementTest, TheRowGrowsToHoldItsConditions) {
  StartWith({{kMouse, 5}}, 250);
  OpenMap();
  MapElement* row = RowOf(kMouse);
  Rect* rect = row->object()->GetComponent<Rect>();
  EXPECT_FLOAT_EQ(rect->sizeDelta.y, MapElement::kHeight);
  TapNext(row);
  EXPECT_GE(rect->sizeDelta.y, MapElement::kHeight + ConditionsPanel::kHeight);
  RectF panel = row->conditionsPanel->object()->GetComponent<Rect>()->ScreenRect();
  RectF picture = row->frame->object()->GetComponent<Rect>()->ScreenRect();
  EXPECT_GE(panel.y, picture.y + picture.h);  // below the picture, not over it
  TapPrev(row);
  EXPECT_FLOAT_EQ(rect->sizeDelta.y, MapElement::kHeight);
}

TEST_F(MapElementTest, TheBadgeShowsTheCountOrTheLock) {
  struct Case {
    const char* name;
    std::vector<test::Entry> collection;
    int row;     // the row's animal
    bool shown;  // the badge
    bool lock;
    std::string text;
    Color color;
  } cases[] = {
      {"three made", {{kFrog, 3}}, kFrog, true, false, "x3", palette::Available},
      {"none made", {{kFrog, 0}}, kFrog, false, false, "", palette::Available},
      {"never met", {}, kFrog, false, false, "", palette::Available},
      // The chick's saved choice is the hamster, not bought yet.
      {"locked", {{kChick, 0, false, 1}, {kHamster, 2}}, kMouse, true, true, "", palette::Warning},
      {"bought", {{kChick, 0, false, 1}, {kHamster, 2, true}}, kMouse, true, false, "x2", palette::Available},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(c.collection, 0);
    OpenMap();
    MapElement* row = RowOf(c.row);
    EXPECT_EQ(row->roundCircle->activeSelf(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(row->imageLock->object()->activeSelf(), c.lock);
    EXPECT_EQ(row->labelCollectedCount->text, c.text);
    EXPECT_EQ(row->roundFrameBkg->color, c.color);
  }
}

TEST_F(MapElementTest, TheSavedChoiceOpensTheRowAndIsKeptInsideIt) {
  struct Case {
    const char* name;
    int saved;
    int shown;
  } cases[] = {{"the second", 1, 1}, {"past the end", 5, 1}, {"below the start", -3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith({{kChick, 0, false, c.saved}, {kHamster, 0, true}}, 0);
    OpenMap();
    MapElement* row = RowOf(kMouse);
    EXPECT_EQ(row->selectedIndex, c.shown);
    EXPECT_EQ(row->image->sprite, row->animalsData[size_t(c.shown)]->GetAnimalSprite());
    EXPECT_EQ(row->arrowPrev->interactable, c.shown > 0);
    EXPECT_FALSE(row->conditionsPanel->isShown());
    EXPECT_EQ(Stored(kChick)->selectedMergeIndex, c.saved);  // opening saves nothing
  }
}

TEST_F(MapElementTest, TheTopRowHasNoArrowsAndTheLastAnimalIsDrawnWhole) {
  StartApp();
  OpenMap();
  std::vector<MapElement*> rows = Rows();
  MapElement* top = rows.front();
  EXPECT_FALSE(top->arrowPrev->object()->activeSelf());
  EXPECT_FALSE(top->arrowNext->object()->activeSelf());
  EXPECT_TRUE(top->frame->object()->activeSelf());
  EXPECT_TRUE(ClipMask::Above(*top->image->object())->enabled());

  MapElement* last = rows.back();
  ASSERT_EQ(last->animalsData.front()->id, kElephant);
  EXPECT_FALSE(last->frame->object()->activeSelf());
  EXPECT_FALSE(ClipMask::Above(*last->image->object())->enabled());
  // Only its own picture's mask: the list itself still clips.
  EXPECT_TRUE(list()->object()->GetComponent<ClipMask>()->enabled());
  EXPECT_EQ(last->image->object()->GetComponent<Rect>()->sizeDelta,
            (Vec2{float(last->animalsData.front()->GetAnimalSprite()->nativeWidth),
                  float(last->animalsData.front()->GetAnimalSprite()->nativeHeight)}));

  MapElement* bunnies = RowOf(kBunny);
  EXPECT_TRUE(bunnies->frame->object()->activeSelf());
  EXPECT_FALSE(bunnies->arrowNext->object()->activeSelf());  // one alternative: no arrows
}

// With the first alternative on show, the right arrow is marked when the
// second can be bought: not bought yet, the coins reach its price and its
// condition animal has been made often enough.
TEST_F(MapElementTest, TheRightArrowIsMarkedWhenTheNextAlternativeCanBeBought) {
  const test::MarkCase cases[] = {
      {"just enough of both", {{kMouse, 5}}, 30, true},
      {"a coin short", {{kMouse, 5}}, 29, false},
      {"a mouse short", {{kMouse, 4}}, 500, false},
      {"no mouse ever", {}, 500, false},
      {"already bought", {{kMouse, 5}, {kHamster, 0, true}}, 500, false},
      {"the hamster on show", {{kChick, 0, false, 1}, {kMouse, 5}, {kHamster, 0, true}}, 500, false},
  };
  for (const test::MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(c.collection, c.money);
    OpenMap();
    EXPECT_EQ(RowOf(kMouse)->arrowNextAttention->activeSelf(), c.marked);
  }
  // Leafing hides the mark; coming back to the first alternative looks again.
  StartWith({{kMouse, 5}}, 30);
  OpenMap();
  MapElement* row = RowOf(kMouse);
  TapNext(row);
  EXPECT_FALSE(row->arrowNextAttention->activeSelf());
  TapPrev(row);
  EXPECT_TRUE(row->arrowNextAttention->activeSelf());
}

}  // namespace

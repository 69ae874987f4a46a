// The unlock conditions of a locked alternative in its map row: what the
// player has over what is needed, the buy button once both are met, and the
// purchase. The hamster, the chick's second alternative, costs 30 coins and
// five mice.
#include "collection/conditions_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "collection/collection_fixture.h"
#include "collection/condition_element.h"
#include "core/event_names.h"
#include "gameplay/game_controller.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/event_bus.h"
#include "platform/local/local_games_services.h"
#include "platform/local/stand_ins.h"
#include "services/google_play_manager.h"

using namespace wz;

namespace {

constexpr int kChick = 0, kMouse = 1, kHamster = 14;

class ConditionsPanelTest : public test::CollectionFixture {
 protected:
  // Opens the map on the hamster's conditions.
  ConditionsPanel* OpenOnHamster() {
    OpenMap();
    row = RowOf(kMouse);
    TapNext(row);
    return row->conditionsPanel;
  }
  ConditionElement* Line(int i) { return row->conditionsPanel->conditionElements.at(size_t(i)); }
  MapElement* row = nullptr;
};

TEST_F(ConditionsPanelTest, TheLinesTellWhatIsMetAndTheBuyButtonComesWithBoth) {
  struct Case {
    const char* name;
    std::vector<test::Entry> collection;
    int money;
    const char* merges;  // line 0
    bool mergesMet;
    const char* coins;  // line 1
    bool coinsMet;
    bool buy;
  } cases[] = {
      {"too few mice", {{kMouse, 3}}, 250, "3/5", false, "250/30", true, false},
      {"both met", {{kMouse, 5}}, 250, "5/5", true, "250/30", true, true},
      {"coins just enough", {{kMouse, 5}}, 30, "5/5", true, "30/30", true, true},
      {"too few coins", {{kMouse, 6}}, 29, "6/5", true, "29/30", false, false},
      {"no mouse ever", {}, 250, "0/5", false, "250/30", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(c.collection, c.money);
    ConditionsPanel* panel = OpenOnHamster();
    ASSERT_TRUE(panel->isShown());
    EXPECT_EQ(panel->labelTitle->text, "Необходимо");
    EXPECT_EQ(Line(0)->labelCount->text, c.merges);
    EXPECT_EQ(Line(0)->labelCount->color, c.mergesMet ? Line(0)->colorDefault : Line(0)->colorRed);
    EXPECT_EQ(Line(0)->imageIcon->sprite, manager()->GetAnimalByID(kMouse)->GetAnimalSprite());
    EXPECT_EQ(Line(1)->labelCount->text, c.coins);
    EXPECT_EQ(Line(1)->labelCount->color, c.coinsMet ? Line(1)->colorDefault : Line(1)->colorRed);
    EXPECT_EQ(panel->btBuy->object()->activeSelf(), c.buy);
  }
  EXPECT_NE(Line(0)->colorDefault, Line(0)->colorRed);
}

TEST_F(ConditionsPanelTest, BuyingSpendsTheCoinsUnlocksTheAnimalAndChoosesIt) {
  StartWith({{kMouse, 5}}, 250);
  ConditionsPanel* panel = OpenOnHamster();
  ASSERT_TRUE(panel->btBuy->object()->activeSelf());
  int moneyEvents = 0;
  EventBus::Listen(EventNames::UPDATE_MONEY_TEXT_UI, {this, "money"}, [&] { ++moneyEvents; });
  // Counts the cloud copies each storage asks for, for this test's length.
  int statsCloud = 0, collectionCloud = 0;
  std::function<void()>& statsRequest = manager()->playerStats->requestCloudSave;
  std::function<void()>& collectionRequest = manager()->inventoryStorage->requestCloudSave;
  const std::function<void()> statsLink = statsRequest, collectionLink = collectionRequest;
  statsRequest = [&] { ++statsCloud; };
  collectionRequest = [&] { ++collectionCloud; };
  const size_t sounds = engine().audio().history().size();

  Tap(panel->btBuy);
  EventBus::StopListening(EventNames::UPDATE_MONEY_TEXT_UI, {this, "money"});
  EXPECT_EQ(Money(), 220);
  EXPECT_EQ(moneyEvents, 1);
  EXPECT_EQ(controller()->moneyLabel->text, ": 220");
  EXPECT_TRUE(Stored(kHamster)->enabled);
  EXPECT_EQ(Stored(kChick)->selectedMergeIndex, 1);
  // Both saved, with the cloud copy.
  EXPECT_NE(StoredJson(PlayerStatsStorage::FILE_NAME)->find("\"money\":220"), std::string::npos);
  EXPECT_NE(
      StoredJson(InventoryStorage::FILE_NAME)->find("{\"animalID\":14,\"collectedCount\":0,\"enabled\":true"),
      std::string::npos);
  EXPECT_NE(StoredJson(InventoryStorage::FILE_NAME)
                ->find("{\"animalID\":0,\"collectedCount\":0,\"enabled\":false,"
                       "\"selectedMergeIndex\":1"),
            std::string::npos);
  statsRequest = statsLink;
  collectionRequest = collectionLink;
  EXPECT_EQ(statsCloud, 1);
  EXPECT_EQ(collectionCloud, 1);
  // The row shows the hamster, unlocked and chosen, with its panel closed.
  EXPECT_FALSE(panel->isShown());
  EXPECT_EQ(row->selectedIndex, 1);
  EXPECT_FALSE(row->roundCircle->activeSelf());  // none made yet
  ASSERT_GT(engine().audio().history().size(), sounds);
  EXPECT_EQ(engine().audio().history().back().clip, "voice_" + manager()->GetAnimalByID(kHamster)->sound);

  // The next two chicks make a hamster.
  Tap(map()->buttonClose);
  MergeTwo(kChick);
  Advance(0.5f);
  EXPECT_EQ(Stored(kHamster)->collectedCount, 1);
  EXPECT_EQ(Stored(kMouse)->collectedCount, 5);
}

TEST_F(ConditionsPanelTest, CoinsSpentSinceTheCheckStopThePurchase) {
  StartWith({{kMouse, 5}}, 250);
  ConditionsPanel* panel = OpenOnHamster();
  ASSERT_TRUE(panel->btBuy->object()->activeSelf());
  manager()->playerStats->data.money = 10;  // spent elsewhere while the panel was open
  Tap(panel->btBuy);
  EXPECT_TRUE(log_->Contains(log::Level::Error, "NO MONEY! Need 30, balance=10"));
  EXPECT_EQ(Money(), 10);
  EXPECT_FALSE(Stored(kHamster)->enabled);
  EXPECT_EQ(Stored(kChick)->selectedMergeIndex, 0);
  EXPECT_TRUE(panel->isShown());
}

// Catalogue records are shared by every test in the process: changed for one test only.
class ConditionCount {
 public:
  ConditionCount(AnimalSO* a, int count) : a_(a), saved_(a->condition.count) { a->condition.count = count; }
  ~ConditionCount() { a_->condition.count = saved_; }
  ConditionCount(const ConditionCount&) = delete;
  ConditionCount& operator=(const ConditionCount&) = delete;

 private:
  AnimalSO* a_;
  int saved_;
};

TEST_F(ConditionsPanelTest, WithoutAMergeConditionOnlyTheCoinsAreShown) {
  StartWith({}, 250);
  ConditionsPanel* panel = nullptr;
  {
    ConditionCount none(manager()->GetAnimalByID(kHamster), 0);
    panel = OpenOnHamster();
    EXPECT_FALSE(Line(0)->object()->activeSelf());
    EXPECT_TRUE(Line(1)->object()->activeSelf());
    EXPECT_EQ(Line(1)->labelCount->text, "250/30");
  }
  // The same panel for an animal with a merge condition shows that line again.
  TapPrev(row);
  TapNext(row);
  EXPECT_TRUE(panel->isShown());
  EXPECT_TRUE(Line(0)->object()->activeSelf());
}

// A row with two parents, for one test: the shipped catalogue gives every
// row with a locked alternative a single parent. With the owl as the mouse's
// second merge target, the frog's row holds the frog and the owl, below the
// mouse and the hamster.
class SecondAlternative {
 public:
  SecondAlternative(AnimalSO* parent, AnimalSO* alternative)
      : parent_(parent), saved_(parent->mergedAnimals) {
    parent->mergedAnimals.push_back(alternative);
  }
  ~SecondAlternative() { parent_->mergedAnimals = saved_; }
  SecondAlternative(const SecondAlternative&) = delete;
  SecondAlternative& operator=(const SecondAlternative&) = delete;

 private:
  AnimalSO* parent_;
  std::vector<AnimalSO*> saved_;
};

TEST_F(ConditionsPanelTest, BuyingChoosesTheAnimalForEveryParentOfItsRowAndReportsItsAchievement) {
  constexpr int kFrog = 2, kKitten = 4, kOwl = 15;
  struct Case {
    const char* what;
    int bought;
    int rowOf;                            // the row's first animal
    std::vector<test::Entry> collection;  // the bought one's condition met
    std::vector<int> parents;
  } cases[] = {
      {"the hamster, below the chick", kHamster, kMouse, {{kMouse, 5}}, {kChick}},
      {"the owl, below the mouse and the hamster", kOwl, kFrog, {{kKitten, 5}}, {kMouse, kHamster}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWith(c.collection, 250);
    std::optional<SecondAlternative> second;
    if (c.parents.size() > 1)
      second.emplace(manager()->GetAnimalByID(kMouse), manager()->GetAnimalByID(kOwl));
    OpenMap();
    row = RowOf(c.rowOf);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->animalParentData.size(), c.parents.size());
    TapNext(row);
    ASSERT_EQ(row->conditionsPanel->animalData->id, c.bought);
    ASSERT_TRUE(row->conditionsPanel->btBuy->object()->activeSelf());
    const int index = manager()->GetAnimalByID(c.bought)->achievIndex;
    const std::string achievement =
        "ReportProgress(" + GooglePlayManager::ACHIEVS()[size_t(index)] + ", 100)";
    auto reported = [&] {
      const std::vector<std::string> calls = local::Current().gamesServices().calls();
      return std::count(calls.begin(), calls.end(), achievement);
    };
    const auto before = reported();
    Tap(row->conditionsPanel->btBuy);
    Advance(0.5f);
    EXPECT_TRUE(Stored(c.bought)->enabled);
    for (int parent : c.parents) {
      ASSERT_NE(Stored(parent), nullptr) << parent;
      EXPECT_EQ(Stored(parent)->selectedMergeIndex, 1) << "parent " << parent;
    }
    EXPECT_EQ(reported() - before, 1) << achievement;
    second.reset();  // the records go with the app
    StopApp();
  }
}

}  // namespace

// The collection: records on demand, duplicates, and the rule that lights the map button.
#include <gtest/gtest.h>

#include "catalogue/animal_so.h"
#include "core/event_names.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/event_bus.h"
#include "support/game_fixture.h"

namespace {

// Runs the collection inside a started app, because its rule also needs the catalogue, the coins
// and the event bus.
class InventoryTest : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    StartApp();
    // Listening begins after the start, so canBuy leaves out anything emitted during it.
    wz::EventBus::Listen(EventNames::NEW_ANIMAL_CAN_BUY, {this, "t"}, [this] { ++canBuy; });
    inv = manager()->inventoryStorage.get();
  }
  // Borrowed from the manager, which owns the storage. After another StartApp it has to be fetched
  // again.
  InventoryStorage* inv = nullptr;
  int canBuy = 0;
};

// A plain lookup gives null while there is no record. After the question about the info window the
// same lookup finds one, and the list holds just that one.
TEST_F(InventoryTest, FirstStartIsEmptyAndAskingCreatesARecord) {
  EXPECT_TRUE(inv->inventory.empty());
  EXPECT_EQ(inv->GetInventoryData(3), nullptr);
  EXPECT_FALSE(inv->IsWasShowInfo(3));
  ASSERT_NE(inv->GetInventoryData(3), nullptr);
  EXPECT_EQ(inv->inventory.size(), 1u);
  inv->ChangeSelectedIndex(3, 1);
  EXPECT_EQ(inv->map[3]->selectedMergeIndex, 1);  // the list and the map share the record
  EXPECT_EQ(inv->inventory[0]->selectedMergeIndex, 1);
}

// The list keeps both records while a lookup by id gives the later one, with a count of 9. Saving
// writes the list, so the earlier record with a count of 2 survives in the file.
TEST_F(InventoryTest, DuplicatedIdsStayInTheListAndTheLaterOneWins) {
  WriteStored(InventoryStorage::FILE_NAME,
              R"({"Items":[{"animalID":3,"collectedCount":2},{"animalID":3,"collectedCount":9,"enabled":true}]})");
  StartApp();
  inv = manager()->inventoryStorage.get();
  EXPECT_EQ(inv->inventory.size(), 2u);
  EXPECT_EQ(inv->GetInventoryData(3)->collectedCount, 9);
  inv->Save(false);
  EXPECT_NE(StoredJson(InventoryStorage::FILE_NAME)->find(R"("collectedCount":2)"), std::string::npos);
}

TEST_F(InventoryTest, CanBuyConditions) {
  // The chick merges into the mouse or the hamster; the hamster needs coins and a merge count.
  AnimalSO* chick = manager()->GetAnimalByID(0);
  ASSERT_GE(chick->mergedAnimals.size(), 2u);
  AnimalSO* target = chick->mergedAnimals[1];
  ASSERT_GT(target->price, 0);
  ASSERT_NE(target->condition.animal, nullptr);
  // The count that matters is the one of the condition's animal, so the record is made for that id
  // and not for the target.
  int need = target->condition.animal->id;
  // Both limits are inclusive: coins equal to the price and a count equal to the condition are
  // enough, and one less of either is not.
  struct Case {
    const char* what;
    int money, collected;
    bool enabled, haveRecord;
    bool emits;
  } cases[] = {
      {"coins one short", target->price - 1, target->condition.count, false, true, false},
      {"exactly enough of both", target->price, target->condition.count, false, true, true},
      {"merge count short", target->price + 50, target->condition.count - 1, false, true, false},
      {"already bought", target->price, target->condition.count, true, true, false},
      {"no record of the condition animal", target->price, 0, false, false, false},
  };
  for (const Case& c : cases) {
    // The list and the map share their records, so both are emptied or a record of the previous
    // case would remain.
    inv->inventory.clear();
    inv->map.clear();
    manager()->playerStats->data.money = c.money;
    if (c.haveRecord) inv->GetOrCreateInventoryData(need)->collectedCount = c.collected;
    if (c.enabled) inv->BuyNewAnimal(target->id);
    // Reset after the preparation, so only the check itself is counted.
    canBuy = 0;
    // The check takes the animal that merges and looks at its targets, not the id of the animal
    // for sale.
    inv->CheckNewMonsterCanBuy(chick->id);
    EXPECT_EQ(canBuy > 0, c.emits) << c.what;
  }
}

TEST_F(InventoryTest, AnAnimalWithOneMergeTargetNeverEmits) {
  AnimalSO* frog = manager()->GetAnimalByID(2);
  ASSERT_EQ(frog->mergedAnimals.size(), 1u);
  // Plenty of coins, so a lack of money cannot be the reason for the silence.
  manager()->playerStats->data.money = 100000;
  inv->AnimalMerged(2, 1);
  EXPECT_EQ(canBuy, 0);
  // The merge created the record and saved it without a separate call to Save.
  EXPECT_NE(StoredJson(InventoryStorage::FILE_NAME)->find(R"({"animalID":2,"collectedCount":1,)"), std::string::npos);
}

// The event is not limited to once: two merges give two events while the target stays unbought.
// Opening the map puts the badge out.
TEST_F(InventoryTest, MergesEmitAgainWhileTheConditionsHoldAndTheBadgeShows) {
  AnimalSO* chick = manager()->GetAnimalByID(0);
  AnimalSO* target = chick->mergedAnimals[1];
  manager()->playerStats->data.money = target->price;
  inv->GetOrCreateInventoryData(target->condition.animal->id)->collectedCount = target->condition.count;
  inv->AnimalMerged(0, 1);
  inv->AnimalMerged(0, 1);
  EXPECT_EQ(canBuy, 2);
  EXPECT_TRUE(controller()->mapAttention->activeSelf());
  controller()->ShowMapWindow();
  EXPECT_FALSE(controller()->mapAttention->activeSelf());
}

// All rows use the same record, so the row with 1 stands last; a mark set earlier could still be
// there in the rows after it.
TEST_F(InventoryTest, WasShowInfoFollowsTheSetting) {
  // Only the value 1 marks the animal as introduced.
  const struct {
    int setting;
    bool marked;
  } cases[] = {{0, false}, {2, false}, {-1, false}, {1, true}};
  int merges = 0;
  for (const auto& c : cases) {
    manager()->playerStats->data.showAnimalInfoWindow = c.setting;
    inv->AnimalMerged(5, 1);
    ++merges;
    EXPECT_EQ(inv->GetInventoryData(5)->wasShowInfo, c.marked) << c.setting;
  }
  // Every merge counts, whatever the setting, so the four rows leave a count of 4.
  EXPECT_EQ(inv->GetInventoryData(5)->collectedCount, merges);
}

}  // namespace

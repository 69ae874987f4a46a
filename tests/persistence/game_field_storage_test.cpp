/*
 * Checks how the list of animals on the field is saved, loaded and filled from text. InitStorage
 * reads the stored file, Save writes it, and ParseJsonList turns the JSON into records. The tests
 * share their secret and captured log through StorageTest, and a second storage object in a test
 * loads what the first one saved.
 */
#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"

#include "persistence/storage_fixture.h"

namespace {

class GameFieldStorageTest : public StorageTest {};

TEST_F(GameFieldStorageTest, AnEmptyFieldSavesTheEmptyWrapperAndLoadsBackEmpty) {
  GameFieldStorage s;
  s.InitStorage(secret);
  EXPECT_TRUE(s.GetGameField().empty());
  s.Save(false);
  EXPECT_EQ(Stored(GameFieldStorage::FILE_NAME), R"({"Items":[]})");
  GameFieldStorage again;
  again.InitStorage(secret);
  EXPECT_TRUE(again.GetGameField().empty());
}

TEST_F(GameFieldStorageTest, RoundTripKeepsOrderAndValues) {
  GameFieldStorage s;
  s.InitStorage(secret);
  // The values are animalID, x, y and rotation, in that order.
  s.gameField = {{2, -1.25f, -3.5f, -12.5f}, {0, 0.062f, 0.188f, 269.5f}};
  s.Save(false);
  GameFieldStorage again;
  again.InitStorage(secret);
  ASSERT_EQ(again.gameField.size(), 2u);
  EXPECT_EQ(again.gameField[1].x, 0.062f);
  EXPECT_EQ(again.gameField[1].rotation, 269.5f);
  EXPECT_EQ(again.GetJson(), s.GetJson());
}

TEST_F(GameFieldStorageTest, FillFromJsonReplacesOnlyWithANonEmptyList) {
  GameFieldStorage s;
  // One animal is set by hand so that each refused text below can be seen to leave the list at
  // size 1. The last text has two records, so the size also shows that the old one was replaced,
  // not kept alongside.
  s.gameField = {{1, 1, 1, 0}};
  s.FillFromJson(R"({"Items":[]})");
  EXPECT_EQ(s.gameField.size(), 1u);
  s.FillFromJson("");
  EXPECT_EQ(s.gameField.size(), 1u);
  s.FillFromJson("{{ not json");
  EXPECT_EQ(s.gameField.size(), 1u);
  EXPECT_TRUE(log.Contains(wz::log::Level::Error, "\n"));  // message, line break, stack trace
  s.FillFromJson(R"({"Items":[{"animalID":3,"x":1},{"animalID":4}]})");
  ASSERT_EQ(s.gameField.size(), 2u);
  EXPECT_EQ(s.gameField[0].animalID, 3);
  EXPECT_EQ(s.gameField[1].y, 0.f);  // missing keys read as zero
}

TEST_F(GameFieldStorageTest, ParseJsonListCases) {
  const struct {
    const char* text;
    size_t records;
    bool logged;  // the error's message, a line break and the stack trace
  } cases[] = {
      {"", 0, false},
      {"{}", 0, true},
      {R"({"Other":[1]})", 0, true},
      {R"({"Items":5})", 0, true},
      {"garbage", 0, true},
      {R"({"Items":[]})", 0, false},
      {R"({"Items":[{"animalID":5}],"x":2})", 1, false},
  };
  for (const auto& c : cases) {
    // The log is cleared for each row and checked before the inventory parser runs, so an error
    // seen here comes from the field's parser alone.
    log.Clear();
    EXPECT_EQ(GameFieldStorage::ParseJsonList(c.text, false).size(), c.records) << c.text;
    EXPECT_EQ(log.Contains(wz::log::Level::Error, "\n"), c.logged) << c.text;
    EXPECT_EQ(InventoryStorage::ParseJsonList(c.text, false).size(), c.records) << c.text;
  }
}

TEST_F(GameFieldStorageTest, AStoredTextThatIsNotJsonGivesAnEmptyFieldAndALogLine) {
  Store(GameFieldStorage::FILE_NAME, "\x01\x02 garbage");
  GameFieldStorage s;
  s.InitStorage(secret);
  EXPECT_TRUE(s.gameField.empty());
  EXPECT_TRUE(log.Contains(wz::log::Level::Error, "\n"));
}

}  // namespace

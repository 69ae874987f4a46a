/*
 * Pins the exact JSON text records are written as, and what reading gives for text that is
 * complete, partial, damaged or no record at all. Writing is compared character by character, so
 * field order, number form and the absence of spaces all count. Reading is lenient about single
 * values but strict about the whole: a bad value costs one field, whereas text that holds no
 * object throws. Lists of records go through JsonHelperMy, which wraps them in an object under the
 * key Items.
 */
#include <gtest/gtest.h>

#include "persistence/game_field_data.h"
#include "persistence/inventory_data.h"
#include "persistence/json_helper_my.h"
#include "persistence/player_stats_data.h"
#include "platform/json.h"

namespace {

TEST(JsonRecords, NewStatsRecordIsWrittenCompactlyInFieldOrder) {
  EXPECT_EQ(wz::json::Write(PlayerStatsData{}),
            R"({"highscore":0,"score":0,"musicVolume":0.25,"soundVolume":0.5,"animalDropID":0,"step":0,)"
            R"("showAnimalInfoWindow":0,"wasPrompt":0,"money":0})");
}

// The float nearest to 1.062 is not exactly 1.062, yet the short text is enough to find the same
// float again, so the comparison can be exact. A whole number keeps its ".0", as y and rotation
// show.
TEST(JsonRecords, FloatsUseTheirShortestExactFormAndReadBackUnchanged) {
  for (float v : {0.25f, 1.062f, -1.062f, 2.718f, 0.1f, 1e-7f, 12345.678f, -90.f, 269.999f}) {
    GameFieldData d;
    d.x = v;
    std::string text = wz::json::Write(d);
    auto back = wz::json::Read<GameFieldData>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x, v) << text;
  }
  GameFieldData d;
  d.x = 1.062f;
  EXPECT_EQ(wz::json::Write(d), R"({"animalID":0,"x":1.062,"y":0.0,"rotation":0.0})");
}

TEST(JsonRecords, ReadingToleratesOrderUnknownKeysAndGivesZeroForMissing) {
  auto r = wz::json::Read<PlayerStatsData>(R"({"money":7,"extra":[1,2],"score":3,"highscore":9})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->money, 7);
  EXPECT_EQ(r->score, 3);
  EXPECT_EQ(r->highscore, 9);
  EXPECT_EQ(r->musicVolume, 0.f);  // missing: the zero value, not the default 0.25
  EXPECT_EQ(r->soundVolume, 0.f);
}

// A damaged value reads as if its key were missing: the zero value of its
// type, while every other key of the record is kept.
TEST(JsonRecords, AValueThatCannotBeRepresentedReadsAsAMissingKey) {
  const std::string good =
      R"({"highscore":5000,"score":40,"musicVolume":0.5,"soundVolume":0.75,"animalDropID":2,"step":7,)"
      R"("showAnimalInfoWindow":1,"wasPrompt":1,"money":900})";
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"musicVolume", "1e39"},                                             // beyond a 32-bit float
      {"soundVolume", "-1e39"},        {"musicVolume", "1e400"},           // beyond a 64-bit float
      {"step", "2147483648"},                                              // one past the 32-bit limit
      {"animalDropID", "-2147483649"}, {"money", "18446744073709551616"},  // beyond 64 bits
      {"highscore", "1e10"},           {"score", "2.5"},                   // no whole number
  };
  for (const auto& c : cases) {
    // The opening quote belongs to the search: without it, "score" would be found inside
    // "highscore".
    std::string key = std::string("\"") + c.key + "\":";
    size_t at = good.find(key) + key.size();
    // Swaps one value and keeps the rest. For step, the 7 gives way to 2147483648 and the text
    // goes on from the comma before showAnimalInfoWindow. The cut at the next comma or brace works
    // because the values are plain numbers.
    std::string text = good.substr(0, at) + c.value + good.substr(good.find_first_of(",}", at));
    auto r = wz::json::Read<PlayerStatsData>(text);
    ASSERT_TRUE(r) << text;
    PlayerStatsData expected{5000, 40, 0.5f, 0.75f, 2, 7, 1, 1, 900};
    auto pick = [&](PlayerStatsData& d) {
      if (std::string(c.key) == "highscore") d.highscore = 0;
      if (std::string(c.key) == "score") d.score = 0;
      if (std::string(c.key) == "musicVolume") d.musicVolume = 0;
      if (std::string(c.key) == "soundVolume") d.soundVolume = 0;
      if (std::string(c.key) == "animalDropID") d.animalDropID = 0;
      if (std::string(c.key) == "step") d.step = 0;
      if (std::string(c.key) == "money") d.money = 0;
    };
    pick(expected);
    // Comparing the written text checks all fields at once, so damage that spills over into a
    // neighbouring field shows as well.
    EXPECT_EQ(wz::json::Write(*r), wz::json::Write(expected)) << text;
  }
  // The limits themselves are values like any other.
  auto edge =
      wz::json::Read<PlayerStatsData>(R"({"step":2147483647,"money":-2147483648,"musicVolume":3.4e38})");
  EXPECT_EQ(edge->step, 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would apply
  // to a wider type.
  EXPECT_EQ(edge->money, -2147483647 - 1);
  EXPECT_FLOAT_EQ(edge->musicVolume, 3.4e38f);
}

// "[1,2]" is valid JSON but no object, so it throws just as plain words do. Only empty text counts
// as having no record.
TEST(JsonRecords, EmptyTextGivesNoRecordAndNonJsonThrows) {
  EXPECT_FALSE(wz::json::Read<PlayerStatsData>(""));
  EXPECT_THROW(wz::json::Read<PlayerStatsData>("not json"), wz::json::ParseError);
  EXPECT_THROW(wz::json::Read<PlayerStatsData>("[1,2]"), wz::json::ParseError);
}

TEST(JsonRecords, WrapperTextAndRoundTrip) {
  EXPECT_EQ(JsonHelperMy::ToJson(std::vector<GameFieldData>{}), R"({"Items":[]})");
  // These fractions are exact in binary.
  std::vector<GameFieldData> one{{2, -1.25f, -3.5f, -12.5f}};
  std::string text = JsonHelperMy::ToJson(one);
  EXPECT_EQ(text, R"({"Items":[{"animalID":2,"x":-1.25,"y":-3.5,"rotation":-12.5}]})");
  auto back = JsonHelperMy::FromJson<GameFieldData>(text);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ((*back)[0].rotation, -12.5f);
  EXPECT_FALSE(JsonHelperMy::FromJson<GameFieldData>(R"({})"));  // no Items: no array
  EXPECT_EQ(JsonHelperMy::ToJson(std::vector<InventoryData>{{3, 12, false, 0, true}}),
            R"({"Items":[{"animalID":3,"collectedCount":12,"enabled":false,"selectedMergeIndex":0,"wasShowInfo":true}]})");
}

}  // namespace

/*
 * Checks the JSON layer from both sides: the records the game stores, and the parsing of texts
 * from outside. Records go through Write and Read, or through JsonHelperMy for lists, and the
 * exact text is compared because field order and number form are part of the stored format.
 * Outside texts go through Parse, which limits nesting, and their numbers through Whole or
 * WholeAt, which give a value only when the integer type holds it exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "persistence/game_field_data.h"
#include "persistence/inventory_data.h"
#include "persistence/json_helper_my.h"
#include "persistence/player_stats_data.h"
#include "platform/json.h"
#include "support/hostile_input.h"

namespace {

// Pins the whole text, so renaming or moving a field, or changing a default, shows up here. The
// defaults are not all zero: the volumes start at 0.25 and 0.5.
TEST(JsonRecords, NewStatsRecordIsWrittenCompactlyInFieldOrder) {
  EXPECT_EQ(wz::json::Write(PlayerStatsData{}),
            R"({"highscore":0,"score":0,"musicVolume":0.25,"soundVolume":0.5,"animalDropID":0,"step":0,)"
            R"("showAnimalInfoWindow":0,"wasPrompt":0,"money":0})");
}

TEST(JsonRecords, FloatsUseTheirShortestExactFormAndReadBackUnchanged) {
  // Widened to a double, 0.1f would print as 0.10000000149011612; the shortest form that still
  // reads back to the same float is 0.1. The comparison below is exact, with no tolerance.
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
  // A whole float keeps its ".0", so y is written as 0.0 while the integer animalID is a plain 0.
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
  // Every field is non-zero here, so a zero in the result can only come from the value that was
  // damaged.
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
    std::string key = std::string("\"") + c.key + "\":";
    // Points just behind the colon. The old value ends at the next comma, or at the closing brace
    // for money, the last key; for step, the 7 is cut out and 2147483648 put in its place. The key
    // must occur in the text, since a failed search is not caught.
    size_t at = good.find(key) + key.size();
    std::string text = good.substr(0, at) + c.value + good.substr(good.find_first_of(",}", at));
    auto r = wz::json::Read<PlayerStatsData>(text);
    ASSERT_TRUE(r) << text;
    PlayerStatsData expected{5000, 40, 0.5f, 0.75f, 2, 7, 1, 1, 900};
    // Zeroes the one expected field the case damages. A case for a key not listed here, such as
    // wasPrompt, would need its own line, or the undamaged value would be expected.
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
    // Comparing the written texts covers all fields at once, so a neighbour lost along with the
    // damaged value fails too.
    EXPECT_EQ(wz::json::Write(*r), wz::json::Write(expected)) << text;
  }
  // The limits themselves are values like any other.
  auto edge =
      wz::json::Read<PlayerStatsData>(R"({"step":2147483647,"money":-2147483648,"musicVolume":3.4e38})");
  EXPECT_EQ(edge->step, 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
  // have a wider type.
  EXPECT_EQ(edge->money, -2147483647 - 1);
  EXPECT_FLOAT_EQ(edge->musicVolume, 3.4e38f);
}

// Empty text is an absent record and no error, while text that is there but holds no object
// throws, even when it is valid JSON like the array.
TEST(JsonRecords, EmptyTextGivesNoRecordAndNonJsonThrows) {
  EXPECT_FALSE(wz::json::Read<PlayerStatsData>(""));
  EXPECT_THROW(wz::json::Read<PlayerStatsData>("not json"), wz::json::ParseError);
  EXPECT_THROW(wz::json::Read<PlayerStatsData>("[1,2]"), wz::json::ParseError);
}

// Lists are stored inside an object under "Items". An empty list still writes that key, so a text
// without it can be told apart and gives no list at all.
TEST(JsonRecords, WrapperTextAndRoundTrip) {
  EXPECT_EQ(JsonHelperMy::ToJson(std::vector<GameFieldData>{}), R"({"Items":[]})");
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

// Outside texts: nesting up to the limit is taken, one level more is
// refused before the library builds anything, whatever the text's type.
TEST(JsonInput, NestingUpToTheLimitIsTakenAndDeeperIsRefused) {
  const int limit = wz::json::kMaxDepth;
  // Depth 2 gives {"a":{"a":1}}: the innermost value is a plain number and adds no level.
  auto objects = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "{\"a\":";
    return s + "1" + std::string(size_t(depth), '}');
  };
  // The last three cases concern brackets inside strings. An escaped quote does not end a string,
  // so the braces after it are only text. In the final case the string is a single escaped
  // backslash and does end, so the arrays after it count, and with the outer one they are one
  // level too deep.
  const struct {
    const char* what;
    std::string text;
    bool taken;
  } cases[] = {
      {"arrays at the limit", test::Nested(size_t(limit)), true},
      {"arrays one deeper", test::Nested(size_t(limit) + 1), false},
      {"objects at the limit", objects(limit), true},
      {"objects one deeper", objects(limit + 1), false},
      {"arrays and objects mixed, one deeper", "[" + objects(limit) + "]", false},
      {"a hundred thousand levels", test::Nested(test::kDeep), false},
      {"a hundred thousand unclosed levels", std::string(test::kDeep, '['), false},
      {"brackets inside a string do not nest", "{\"a\": \"" + std::string(1000, '[') + "\"}", true},
      {"nor after an escaped quote", "{\"a\": \"\\\"" + std::string(1000, '{') + "\"}", true},
      {"an escaped backslash ends before the quote", "[\"\\\\\"," + test::Nested(size_t(limit)) + "]", false},
  };
  for (const auto& c : cases) {
    std::string why;
    // Reports failure by a discarded value and a reason instead of throwing. The same text is then
    // parsed into the two other document types, which must decide alike.
    const auto plain = wz::json::Parse(c.text, &why);
    EXPECT_EQ(!plain.is_discarded(), c.taken) << c.what;
    if (!c.taken) {
      // The limit is spelled out in the message, so a change of kMaxDepth has to be made here too.
      EXPECT_EQ(why, "nests deeper than 32 levels") << c.what;
    }
    EXPECT_EQ(!wz::json::Parse<wz::json::Json>(c.text).is_discarded(), c.taken) << c.what;
    EXPECT_EQ(!wz::json::Parse<wz::json::ReadJson>(c.text).is_discarded(), c.taken) << c.what;
    // Whatever was taken can be written back.
    if (c.taken) {
      EXPECT_FALSE(plain.dump().empty()) << c.what;
    }
  }
  // The stored records read through the same gate: a deep value under a key
  // the record does not have is refused as well.
  EXPECT_THROW(wz::json::Read<PlayerStatsData>("{\"score\": 1, \"x\": " + test::Nested(test::kDeep) + "}"),
               wz::json::ParseError);
  std::string why;
  EXPECT_TRUE(wz::json::Parse("{\"a\": ", &why).is_discarded());
  // Only the start is compared, as the rest of the message is the library's own wording.
  EXPECT_EQ(why.rfind("is not JSON (parse error", 0), 0u) << why;
}

// A number from outside becomes an integer only when the integer holds it
// exactly (size_t is 64 bits on the desktop, 32 in the browser's WebAssembly).
TEST(JsonInput, WholeNumbersAreConvertedWithACheck) {
  // One row gives the result for each target type, with nullopt where the value does not fit.
  // 2147483648 is too large for int but fits the other two; -1 fits every signed type and no
  // unsigned one; 3.0 counts as whole, while "5" in quotes does not.
  const struct {
    const char* text;
    std::optional<int> asInt;
    std::optional<int64_t> asInt64;
    std::optional<uint64_t> asUnsigned;  // size_t holds it when it fits
  } cases[] = {
      {"5", 5, 5, 5},
      {"-1", -1, -1, std::nullopt},
      {"2147483647", 2147483647, 2147483647, 2147483647u},
      {"2147483648", std::nullopt, 2147483648, 2147483648u},
      {"4294967295", std::nullopt, 4294967295, 4294967295u},
      {"4294967296", std::nullopt, 4294967296, 4294967296u},
      {"-2147483648", -2147483647 - 1, -2147483648LL, std::nullopt},
      {"9223372036854775807", std::nullopt, INT64_MAX, uint64_t(INT64_MAX)},
      {"9223372036854775808", std::nullopt, std::nullopt, uint64_t(1) << 63},
      {"18446744073709551615", std::nullopt, std::nullopt, UINT64_MAX},
      {"18446744073709551616", std::nullopt, std::nullopt, std::nullopt},
      {"1e300", std::nullopt, std::nullopt, std::nullopt},
      {"-1e300", std::nullopt, std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt, std::nullopt},
      {"2.5", std::nullopt, std::nullopt, std::nullopt},
      {"3.0", 3, 3, 3},
      {"\"5\"", std::nullopt, std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto wide = wz::json::Parse(c.text);  // double
    const auto narrow = wz::json::Parse<wz::json::Json>(c.text);  // float
    EXPECT_EQ(wz::json::Whole<int>(wide), c.asInt) << c.text;
    EXPECT_EQ(wz::json::Whole<int64_t>(wide), c.asInt64) << c.text;
    // Narrows the unsigned column to what size_t holds on this platform: with 32 bits, 4294967296
    // becomes nullopt, with 64 it stays.
    const std::optional<size_t> asSize =
        c.asUnsigned && *c.asUnsigned <= SIZE_MAX ? std::optional<size_t>(size_t(*c.asUnsigned)) : std::nullopt;
    EXPECT_EQ(wz::json::Whole<size_t>(wide), asSize) << c.text;
    EXPECT_EQ(wz::json::Whole<uint64_t>(wide), c.asUnsigned) << c.text;
    // Skipped when the narrow document holds the number as a float, which may have been rounded;
    // such values get their own checks after the loop.
    if (!narrow.is_number_float()) {
      EXPECT_EQ(wz::json::Whole<int>(narrow), c.asInt) << c.text;
    }
    // The same number again as a member of an object, so the lookup by key must agree with the
    // direct conversion.
    EXPECT_EQ(wz::json::WholeAt<int64_t>(wz::json::Parse(std::string("{\"k\": ") + c.text + "}"), "k"),
              c.asInt64)
        << c.text;
  }
  // 2^31 as a float is one past the largest int; 2^31 - 128 is the last float below it.
  EXPECT_EQ(wz::json::Whole<int>(wz::json::Parse<wz::json::Json>("2147483648.0")), std::nullopt);
  EXPECT_EQ(wz::json::Whole<int>(wz::json::Parse<wz::json::Json>("2147483520.0")), 2147483520);
  // The lowest int is a power of two, so a float holds it exactly and it is accepted, unlike its
  // positive counterpart above.
  EXPECT_EQ(wz::json::Whole<int>(wz::json::Parse<wz::json::Json>("-2147483648.0")), -2147483647 - 1);
  // A missing key, and a document that is no object at all, both give nullopt instead of an
  // exception.
  EXPECT_EQ(wz::json::WholeAt<int>(wz::json::Parse("{}"), "k"), std::nullopt);
  EXPECT_EQ(wz::json::WholeAt<int>(wz::json::Parse("[1]"), "k"), std::nullopt);
}

}  // namespace

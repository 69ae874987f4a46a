/*
 * Checks that the catalogue loader accepts good data, resolves ids into pointers, fills in
 * defaults and refuses bad data with a message that names the culprit. The first group loads the
 * real catalogue from the asset folder and tests the balance of its content. The others start from
 * a small valid JSON catalogue, change one aspect of a fresh copy, turn it into text and feed it
 * to `FromJsonText`, or write it to a temporary file for `Load`. Failures must arrive as
 * `CatalogueError`, and the tests compare its text, so rewording a loader message means changing
 * the expectations here.
 */
#include "catalogue/animal_catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "support/hostile_input.h"

namespace {

using nlohmann::json;

#if defined(WOBBLE_SOURCE_ASSETS)
// The source assets win when both macros are defined. With neither, the last branch uses a
// relative path, so the result depends on the working directory of the test run.
const std::string kAssets = WOBBLE_SOURCE_ASSETS;
#elif defined(WOBBLE_ASSETS_DIR)
const std::string kAssets = WOBBLE_ASSETS_DIR;
#else
const std::string kAssets = "assets";
#endif

// --- the catalogue the game ships -----------------------------------------

class ShippedCatalogueTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so the file is loaded afresh every time,
  // and a catalogue that the loader refuses fails these tests before their bodies run.
  AnimalCatalogue catalogue = AnimalCatalogue::Load(kAssets + "/animals/catalogue.json");
};

// Follows `mergedAnimals[0]` from id 0 until an animal has no merges. The walk relies on the
// loader refusing merge loops, which the broken cases below check; with a loop it would never end.
TEST_F(ShippedCatalogueTest, MainChainRunsFromTheChickToAChainEnd) {
  const AnimalSO* a = catalogue.Find(0);
  ASSERT_NE(a, nullptr);
  std::vector<const AnimalSO*> chain{a};
  while (!a->mergedAnimals.empty()) {
    a = a->mergedAnimals[0];
    chain.push_back(a);
  }
  ASSERT_GE(chain.size(), 12u);
  EXPECT_EQ(chain.front()->key, "chick");
  EXPECT_EQ(chain.back()->key, "elephant");
  // Every merge gives a bigger animal that is worth more.
  for (size_t i = 1; i < chain.size(); ++i) {
    // Size and points must strictly grow with each step, while money may stay level between
    // neighbours.
    EXPECT_GT(chain[i]->ringRadius, chain[i - 1]->ringRadius) << chain[i]->key;
    EXPECT_GT(chain[i]->points, chain[i - 1]->points) << chain[i]->key;
    EXPECT_GE(chain[i]->money, chain[i - 1]->money) << chain[i]->key;
  }
}

// Entry 0 of a merge list is the free standard result, so the inner loop starts at 1 and sees only
// the alternatives. An alternative listed by two animals would be counted twice.
TEST_F(ShippedCatalogueTest, HasPurchasableAlternativesWithUnlockConditions) {
  int alternatives = 0;
  for (const AnimalSO* a : catalogue.list()) {
    for (size_t k = 1; k < a->mergedAnimals.size(); ++k) {
      const AnimalSO* alt = a->mergedAnimals[k];
      const AnimalSO* sibling = a->mergedAnimals[0];
      ++alternatives;
      EXPECT_GT(alt->price, 0) << alt->key;
      // Stops the test at once, as a priced animal without an unlock animal could never be judged
      // by its count.
      ASSERT_NE(alt->condition.animal, nullptr) << alt->key;
      EXPECT_GT(alt->condition.count, 0) << alt->key;
      // An alternative takes its sibling's place in play, so its ring may differ by at most a
      // tenth: next to a sibling of 1.0, from 0.9 to 1.1 passes.
      EXPECT_NEAR(alt->ringRadius, sibling->ringRadius, 0.1f * sibling->ringRadius) << alt->key;
      EXPECT_GT(alt->points, sibling->points) << alt->key;
    }
  }
  EXPECT_GE(alternatives, 3);
}

TEST_F(ShippedCatalogueTest, LinksSixteenAchievements) {
  std::set<int> indices;
  for (const AnimalSO* a : catalogue.list())
    if (a->achievIndex >= 0) {
      // `insert` returns false in `second` when the index is already taken, so two animals sharing
      // an achievement are reported by key. Negative indices mean no achievement and are skipped.
      EXPECT_TRUE(indices.insert(a->achievIndex).second) << a->key;
    }
  // Sixteen distinct values, together with the loader refusing 16 and above, leave no gap: 0 to 15
  // are all used.
  EXPECT_EQ(indices.size(), 16u);
}

TEST_F(ShippedCatalogueTest, EveryAnimalHasItsPicture) {
  for (const AnimalSO* a : catalogue.list()) {
    std::ifstream in(kAssets + "/" + a->art);
    ASSERT_TRUE(in) << a->art;
    // Reads the whole picture as text. The search is literal, so a view box with other spacing or
    // quotes fails even if it describes the same square.
    std::string svg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos) << a->art;
  }
}

// --- broken catalogues ------------------------------------------------------

// A small valid catalogue: chain 0 -> 1 -> 2 -> 3, and 4 bought in place of 1.
// Animal 3 leaves out every optional field.
json SmallCatalogue() {
  // Values are derived from the id so that records differ predictably: id 3 gets points 4 and a
  // ring of 0.4 + 0.3 = 0.7. The defaults test relies on this, since 4 differs from the default of
  // 10.
  auto animal = [](int id, const char* key, std::vector<int> merged) {
    return json{{"id", id},
                {"key", key},
                {"points", id + 1},
                {"money", 1},
                {"price", 0},
                {"condition", {{"animal", nullptr}, {"count", 0}}},
                {"mergedAnimals", merged},
                {"art", std::string("animals/") + key + ".svg"},
                {"sound", "chirp"},
                {"ringRadius", 0.4 + 0.1 * id},
                {"achievIndex", id},
                {"name", {{"ru", "имя"}, {"en", "name"}, {"tr", "isim"}}},
                {"description", {{"ru", "Мило."}, {"en", "Cute."}, {"tr", "Şirin."}}}};
  };
  json a3 = animal(3, "d", {});
  for (const char* optional : {"points", "money", "price", "condition", "mergedAnimals", "achievIndex"})
    a3.erase(optional);
  // Animal 4 merges into 2 just as animal 1 does, because alternatives in one list must lead on to
  // the same animals. Its price of 10 in turn requires an unlock condition: two of animal 1.
  json a4 = animal(4, "e", {2});
  a4["price"] = 10;
  a4["condition"] = {{"animal", 1}, {"count", 2}};
  // The array position equals the id here. The broken cases depend on it when they reach animal 4
  // as `a[4]`, so keep the order when adding records.
  return json{{"animals", {animal(0, "a", {1, 4}), animal(1, "b", {2}), animal(2, "c", {3}), a3, a4}}};
}

TEST(AnimalCatalogueTest, SmallCatalogueLoadsWithReferencesAndDefaults) {
  AnimalCatalogue c = AnimalCatalogue::FromJsonText(SmallCatalogue().dump(), "test.json");
  ASSERT_EQ(c.list().size(), 5u);
  EXPECT_EQ(c.list()[4]->key, "e");
  const AnimalSO* a0 = c.Find(0);
  ASSERT_EQ(a0->mergedAnimals.size(), 2u);
  // Pointers are compared, not keys: a reference must lead to the very record that `Find` returns.
  EXPECT_EQ(a0->mergedAnimals[1], c.Find(4));
  EXPECT_EQ(c.Find(4)->condition.animal, c.Find(1));
  EXPECT_EQ(c.Find(4)->condition.count, 2);
  // Texts are stored by position in the order ru, en, tr, whatever order the JSON object has;
  // index 2 below is therefore Turkish.
  EXPECT_EQ(c.Find(4)->animalName, (std::vector<std::string>{"имя", "name", "isim"}));
  EXPECT_EQ(c.Find(4)->description[2], "Şirin.");
  const AnimalSO* d = c.Find(3);
  // Animal 3 was built with points 4 and achievement 3, then both were erased, so 10 and -1 can
  // only be the defaults.
  EXPECT_EQ(d->points, 10);
  EXPECT_EQ(d->money, 1);
  EXPECT_EQ(d->price, 0);
  EXPECT_EQ(d->achievIndex, -1);
  EXPECT_TRUE(d->mergedAnimals.empty());
  EXPECT_EQ(d->condition.animal, nullptr);
  EXPECT_FLOAT_EQ(d->ringRadius, 0.7f);
  EXPECT_EQ(c.Find(99), nullptr);
}

// `breakIt` edits the animals array in place. The two expected texts are looked for anywhere in
// the message, so they can be fragments.
struct BrokenCase {
  const char* name;
  std::function<void(json& animals)> breakIt;
  const char* record;    // how the message names the record
  const char* property;  // and the property
};

// Each row should break just one rule, with whatever else it touches kept valid; otherwise the
// loader could report a different problem first and the row would fail. `a[n]` is the animal with
// id n.
const BrokenCase kBroken[] = {
    {"duplicate id", [](json& a) { a[4]["id"] = 2; }, "animal 2 \"e\"",
     "id 2 is already used by animal 2 \"c\""},
    {"required id missing",
     [](json& a) {
       // Animal 2 merges into 3, so its list is emptied as well. Without that, the dangling
       // reference would be a second error beside the missing id.
       a.erase(3);
       a[2]["mergedAnimals"] = json::array();
     },
     "animal 3 is missing", "ids 0, 1, 2 and 3"},
    {"merge goes back down the chain", [](json& a) { a[2]["mergedAnimals"] = {1}; }, "animal 2 \"c\"",
     "mergedAnimals[0] (id 1 \"b\") must have a larger id than 2"},
    {"merge to itself", [](json& a) { a[1]["mergedAnimals"] = {1}; }, "animal 1 \"b\"",
     "mergedAnimals[0] (id 1 \"b\") must have a larger id than 1"},
    {"alternative merges below its sibling", [](json& a) { a[4]["mergedAnimals"] = {1}; }, "animal 4 \"e\"",
     "mergedAnimals[0] (id 1 \"b\") must have a larger id than 1 (the id of \"b\""},
    {"listed twice",
     [](json& a) {
       a[2]["mergedAnimals"] = {3, 3};
     },
     "animal 2 \"c\"", "mergedAnimals[1] (id 3 \"d\") is listed twice"},
    {"merge loop through an alternative",
     [](json& a) {
       // The rule about larger ids can't catch this loop. 2 -> 4 goes up, and 4 -> 2 is allowed
       // because an alternative is measured against its sibling, id 1. Only a search along the
       // merges finds 2 -> 4 -> 2.
       a[2]["mergedAnimals"] = {4};
       // As the first entry of a list, animal 4 now has to be free; a price of 10 would break that
       // rule too.
       a[4]["price"] = 0;
     },
     "animal 2 \"c\"", "mergedAnimals[0] (id 4 \"e\") leads back to animal 2 \"c\""},
    {"first alternative costs money",
     [](json& a) {
       // Swapping the order puts animal 4, which costs 10, in the place reserved for the free
       // result.
       a[0]["mergedAnimals"] = {4, 1};
     },
     "animal 0 \"a\"", "mergedAnimals[0] (id 4 \"e\") must have price 0"},
    {"alternatives lead on differently", [](json& a) { a[4]["mergedAnimals"] = {3}; }, "animal 0 \"a\"",
     "mergedAnimals[1] (id 4 \"e\") must have the same mergedAnimals as mergedAnimals[0] (id 1 \"b\")"},
    {"priced without unlock animal", [](json& a) { a[4]["condition"]["animal"] = nullptr; }, "animal 4 \"e\"",
     "price 10 needs a condition.animal"},
    {"priced, no count and no unlock animal",
     [](json& a) {
       // The price stays 10, so a condition that looks like the empty default is still refused:
       // the price decides whether an unlock animal is needed.
       a[4]["condition"] = {{"animal", nullptr}, {"count", 0}};
     },
     "animal 4 \"e\"", "condition.animal"},
    {"priced without condition", [](json& a) { a[4].erase("condition"); }, "animal 4 \"e\"",
     "condition.animal"},
    {"empty name", [](json& a) { a[1]["name"]["tr"] = ""; }, "animal 1 \"b\"", "name.tr must not be empty"},
    {"blank description", [](json& a) { a[2]["description"]["en"] = "  "; }, "animal 2 \"c\"",
     "description.en must not be empty"},
    {"missing language", [](json& a) { a[2]["description"].erase("ru"); }, "animal 2 \"c\"",
     "description.ru is missing"},
    {"fourth language", [](json& a) { a[0]["name"]["de"] = "Name"; }, "animal 0 \"a\"",
     "name has an unknown language \"de\""},
    {"achievement too high", [](json& a) { a[2]["achievIndex"] = 16; }, "animal 2 \"c\"", "achievIndex"},
    {"achievement below -1", [](json& a) { a[2]["achievIndex"] = -2; }, "animal 2 \"c\"", "achievIndex"},
    {"ring too small", [](json& a) { a[0]["ringRadius"] = 0.1; }, "animal 0 \"a\"",
     "ringRadius must be within"},
    {"ring too big", [](json& a) { a[3]["ringRadius"] = 2.6; }, "animal 3 \"d\"",
     "ringRadius must be within"},
    {"negative points", [](json& a) { a[1]["points"] = -1; }, "animal 1 \"b\"",
     "points must not be negative"},
    {"negative money", [](json& a) { a[1]["money"] = -3; }, "animal 1 \"b\"", "money must not be negative"},
    {"negative price", [](json& a) { a[2]["price"] = -5; }, "animal 2 \"c\"", "price must not be negative"},
    {"art not svg", [](json& a) { a[2]["art"] = "animals/c.png"; }, "animal 2 \"c\"",
     "art \"animals/c.png\""},
    {"unknown voice", [](json& a) { a[3]["sound"] = "moo"; }, "animal 3 \"d\"",
     "sound \"moo\" is not a voice"},
    {"merge to unknown id", [](json& a) { a[3]["mergedAnimals"] = {99}; }, "animal 3 \"d\"",
     "mergedAnimals[0] (id 99) is not in the catalogue"},
    {"unlock by unknown id", [](json& a) { a[4]["condition"]["animal"] = 42; }, "animal 4 \"e\"",
     "condition.animal (id 42) is not in the catalogue"},
    {"unlock by itself", [](json& a) { a[4]["condition"]["animal"] = 4; }, "animal 4 \"e\"",
     "condition.animal must be another animal"},
    {"id missing", [](json& a) { a[1].erase("id"); }, "animals[1]", "id is missing"},
    {"key missing", [](json& a) { a[1].erase("key"); }, "animal 1", "key is missing"},
    {"ring missing", [](json& a) { a[1].erase("ringRadius"); }, "animal 1 \"b\"", "ringRadius is missing"},
    {"description missing", [](json& a) { a[1].erase("description"); }, "animal 1 \"b\"",
     "description is missing"},
    {"points as text", [](json& a) { a[1]["points"] = "ten"; }, "animal 1 \"b\"",
     "points must be a whole number"},
    {"fractional money", [](json& a) { a[1]["money"] = 1.5; }, "animal 1 \"b\"",
     "money must be a whole number"},
    {"ring as text", [](json& a) { a[1]["ringRadius"] = "big"; }, "animal 1 \"b\"",
     "ringRadius must be a number"},
    {"merge list as number", [](json& a) { a[3]["mergedAnimals"] = 1; }, "animal 3 \"d\"",
     "mergedAnimals must be an array"},
    {"name as text", [](json& a) { a[1]["name"] = "b"; }, "animal 1 \"b\"", "name must be an object"},
    {"misspelt field", [](json& a) { a[1]["pionts"] = 3; }, "animal 1 \"b\"", "unknown field \"pionts\""},
};

TEST(AnimalCatalogueTest, BrokenCataloguesNameTheRecordAndTheProperty) {
  for (const auto& c : kBroken) {
    // A fresh catalogue for each row, so that one breakage can't carry over into the next.
    json root = SmallCatalogue();
    c.breakIt(root["animals"]);
    try {
      AnimalCatalogue::FromJsonText(root.dump(), "test.json");
      // Doesn't end the test, so the remaining rows still run and one pass shows all the failing
      // ones.
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const CatalogueError& e) {
      const std::string message = e.what();
      // `rfind` with position 0 can match only at the start, which makes it a prefix test: the
      // message has to open with the source name that was passed in.
      EXPECT_EQ(message.rfind("test.json: ", 0), 0u) << c.name << ": " << message;
      EXPECT_NE(message.find(c.record), std::string::npos) << c.name << ": " << message;
      EXPECT_NE(message.find(c.property), std::string::npos) << c.name << ": " << message;
    }
  }
}

TEST(AnimalCatalogueTest, NumbersTooLargeForTheirFieldNameTheRecordAndTheProperty) {
  // 1e400 is beyond the range of a double and the row of nines beyond 64-bit integers, so neither
  // can be put into a `json` value as a number. Each row marks the spot with 777777 and the text
  // is patched afterwards.
  const struct {
    std::function<void(json& animals)> mark;  // puts 777777 where the number goes
    const char* number;
    const char* expected;
  } cases[] = {
      {[](json& a) { a[1]["points"] = 777777; }, "1e400",
       "test.json: animal 1 \"b\": points is out of range"},
      {[](json& a) { a[1]["money"] = 777777; }, "-1e400", "test.json: animal 1 \"b\": money is out of range"},
      {[](json& a) { a[1]["points"] = 777777; }, "99999999999999999999999",
       "test.json: animal 1 \"b\": points is out of range"},
      {[](json& a) { a[4]["condition"]["count"] = 777777; }, "1e400",
       "test.json: animal 4 \"e\": condition.count is out of range"},
      {[](json& a) { a[1]["mergedAnimals"] = {777777}; }, "1e400",
       "test.json: animal 1 \"b\": mergedAnimals[0] is out of range"},
      {[](json& a) { a[0]["ringRadius"] = 777777; }, "1e400",
       "test.json: animal 0 \"a\": ringRadius must be within 0.2..2.5, got inf"},
      {[](json& a) { a[2]["id"] = 777777; }, "1e400", "test.json: animals[2]: id is out of range"},
  };
  for (const auto& c : cases) {
    json root = SmallCatalogue();
    c.mark(root["animals"]);
    std::string text = root.dump();
    // Replaces the first match, six characters long. The marker must therefore not occur elsewhere
    // in the small catalogue: "points":777777 becomes "points":1e400.
    text.replace(text.find("777777"), 6, c.number);
    try {
      AnimalCatalogue::FromJsonText(text, "test.json");
      ADD_FAILURE() << c.expected << ": loaded";
    } catch (const CatalogueError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
    } catch (const std::exception& e) {
      // The JSON library reports numbers it can't represent with its own exception type. Reaching
      // this branch means such an exception got past the loader without the record and property
      // being named.
      ADD_FAILURE() << c.expected << ": escaped as " << e.what();
    }
  }
}

TEST(AnimalCatalogueTest, TextThatIsNoCatalogueIsRejected) {
  // The rows go from text that can't be parsed to valid JSON of the wrong shape. Cut-off and empty
  // text share one message, while excessive nesting has its own, naming the limit of 32 levels.
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {"{\"animals\": " + test::Nested(test::kDeep) + "}", "test.json: the text nests deeper than 32 levels"},
      {"{\"animals\": [", "test.json: the text is not JSON"},
      {"", "test.json: the text is not JSON"},
      {"{}", "test.json: the top level must be an object with an \"animals\" array"},
      {"[1, 2]", "test.json: the top level must be an object"},
      {"{\"animals\": [7]}", "test.json: animals[0]: must be an object"},
  };
  for (const auto& c : cases) {
    try {
      AnimalCatalogue::FromJsonText(c.text, "test.json");
      ADD_FAILURE() << c.text << ": loaded";
    } catch (const CatalogueError& e) {
      // Only the beginning is compared, so an expectation may stop early, as the one for "[1, 2]"
      // does, and parser details may follow.
      EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
    }
  }
}

TEST(AnimalCatalogueTest, UnreadableFileNamesTheFile) {
  // The folder doesn't exist, so opening the file has to fail whatever earlier runs left in the
  // temporary directory.
  const std::string path = ::testing::TempDir() + "no_such_folder/catalogue.json";
  try {
    AnimalCatalogue::Load(path);
    FAIL() << "loaded";
  } catch (const CatalogueError& e) {
    // The whole message is compared: the bare file name comes first as the source, then the full
    // path inside quotes.
    EXPECT_EQ(std::string(e.what()), "catalogue.json: cannot read the file \"" + path + "\"");
  }
}

TEST(AnimalCatalogueTest, AFileBiggerThanAnyCatalogueIsRefusedUnread) {
  const std::string path = ::testing::TempDir() + "big_catalogue.json";
  // The padded text comes from the valid catalogue and is one byte over the limit, so size is the
  // only reason to refuse it. The temporary stream closes at the end of the statement, so the full
  // length is on disk before `Load` looks.
  std::ofstream(path) << test::PaddedTo(SmallCatalogue().dump(), AnimalCatalogue::kMaxFileBytes + 1);
  try {
    AnimalCatalogue::Load(path);
    FAIL() << "loaded";
  } catch (const CatalogueError& e) {
    EXPECT_EQ(std::string(e.what()), "big_catalogue.json: the file \"" + path + "\" is larger than 1 MiB");
  }
  // Overwrites the same file at exactly the limit, which must still load with all five animals.
  // Together the two halves pin the comparison: the limit itself is allowed, one byte more is not.
  std::ofstream(path) << test::PaddedTo(SmallCatalogue().dump(), AnimalCatalogue::kMaxFileBytes);
  EXPECT_EQ(AnimalCatalogue::Load(path).list().size(), SmallCatalogue()["animals"].size());
}

// `FromJsonText` is told its source name, but `Load` has to take it from the path. The expected
// prefix is the file name without the folder.
TEST(AnimalCatalogueTest, LoadNamesTheFileInContentErrors) {
  const std::string path = ::testing::TempDir() + "broken_catalogue.json";
  json root = SmallCatalogue();
  root["animals"][2]["sound"] = "moo";
  std::ofstream(path) << root.dump(2);
  try {
    AnimalCatalogue::Load(path);
    FAIL() << "loaded";
  } catch (const CatalogueError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("broken_catalogue.json: animal 2 \"c\": sound \"moo\"", 0), 0u)
        << e.what();
  }
}

// These are the same values the loader leaves in place for omitted optional fields, so changing a
// default in the record also affects `SmallCatalogueLoadsWithReferencesAndDefaults`.
TEST(AnimalSOTest, NewRecordHasTheDefaults) {
  AnimalSO a;
  EXPECT_EQ(a.points, 10);
  EXPECT_EQ(a.money, 1);
  EXPECT_EQ(a.price, 0);
  EXPECT_EQ(a.achievIndex, -1);
  EXPECT_TRUE(a.mergedAnimals.empty());
  EXPECT_EQ(a.condition.animal, nullptr);
  EXPECT_EQ(a.condition.count, 0);
  EXPECT_EQ(a.prefabGame, nullptr);
  // With no prefab set, asking for the sprite has to give nullptr rather than follow the null
  // pointer.
  EXPECT_EQ(a.GetAnimalSprite(), nullptr);
  // On a new record the merge rewards equal the plain `points` and `money` values.
  EXPECT_EQ(a.GetPointsForMerge(), 10);
  EXPECT_EQ(a.GetMoneyForMerge(), 1);
}

}  // namespace

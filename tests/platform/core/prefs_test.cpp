/*
 * Checks a store of named numbers and texts that is loaded from a JSON file, changed in memory and
 * written back by Save. The store is one shared state behind free functions, so the fixture resets
 * it around each test and keeps the file in a temporary folder. A round trip goes Save, Reset,
 * Load: without the Reset, the values read afterwards could be the ones still in memory. Where
 * warnings matter, a log capture is set up before the Load, so that it sees what the Load reports.
 */
#include "support/temp_dir.h"
#include "platform/prefs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "support/hostile_input.h"

namespace wz::prefs {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path();
    path_ = (dir_ / "prefs.json").string();
    // Clears what an earlier test in the same process may have left in the store.
    Reset();
  }
  void TearDown() override { Reset(); }
  void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string ReadFile() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  test::TempDir tmp_;
  fs::path dir_;
  std::string path_;
};

TEST_F(PrefsTest, ValuesSurviveASaveAndALoad) {
  log::Capture capture;
  Load(path_);  // first run: no file yet, and nothing to warn about
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_FALSE(HasKey("music"));

  SetFloat("music", 0.8f);
  SetFloat("scale", 1.062f);
  SetString("language", "tr");
  SetString("name", "Ёжик İğne");
  SetString("gone", "x");
  DeleteKey("gone");
  Save();
  // Each entry in the folder has to be the preferences file itself; anything else left by the save
  // fails here.
  for (auto& entry : fs::directory_iterator(dir_)) EXPECT_EQ(entry.path(), path_);  // no temporary file left

  Reset();
  EXPECT_FALSE(HasKey("music"));
  Load(path_);
  // Compared exactly: neither 0.8 nor 1.062 has an exact binary form, so the text in the file must
  // carry enough digits to give the same float back.
  EXPECT_EQ(GetFloat("music", 0), 0.8f);
  EXPECT_EQ(GetFloat("scale", 0), 1.062f);
  EXPECT_EQ(GetString("language"), "tr");
  EXPECT_EQ(GetString("name"), "Ёжик İğne");
  EXPECT_FALSE(HasKey("gone"));
  EXPECT_TRUE(capture.lines().empty());

  // The file is plain JSON that a person can read and edit.
  auto j = nlohmann::json::parse(ReadFile());
  EXPECT_EQ(j["language"], "tr");
  // music, scale, language and name. The deleted key is gone from the file, not stored as null.
  EXPECT_EQ(j.size(), 4u);
}

TEST_F(PrefsTest, AStoreLoadedAsNotWritableKeepsItsValuesInMemoryAndSaysNothing) {
  WriteFile(R"({"music": 0.25})");
  log::Capture capture;
  Load(path_, false);
  EXPECT_EQ(GetFloat("music", 0), 0.25f);
  SetFloat("music", 0.5f);
  Save();
  EXPECT_EQ(GetFloat("music", 0), 0.5f);
  // Compared byte for byte, so even writing the same value again in another layout would fail.
  EXPECT_EQ(ReadFile(), R"({"music": 0.25})");
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefsTest, MissingKeysAndWrongTypesGiveTheDefault) {
  // Each key gets the type the other one would suggest, so both getters meet a value they can't
  // return.
  SetString("volume", "loud");
  SetFloat("language", 2.0f);
  EXPECT_EQ(GetFloat("volume", 0.5f), 0.5f);
  EXPECT_EQ(GetString("language", "en"), "en");
  EXPECT_EQ(GetFloat("absent", 0.25f), 0.25f);
  EXPECT_EQ(GetString("absent", "def"), "def");
  EXPECT_EQ(GetString("absent"), "");
  EXPECT_TRUE(HasKey("volume"));

  // The new number replaces the text, so from now on it is GetString that falls back to its
  // default.
  SetFloat("volume", 0.1f);  // a key can change type
  EXPECT_EQ(GetFloat("volume", 0.5f), 0.1f);
  EXPECT_EQ(GetString("volume", "none"), "none");
}

TEST_F(PrefsTest, ReadsNumbersAndTextsAndIgnoresOtherValues) {
  WriteFile(R"({"f":0.5,"i":3,"s":"x","b":true,"n":null,"a":[1],"o":{"k":1}})");
  log::Capture capture;
  Load(path_);
  EXPECT_EQ(GetFloat("f", 0), 0.5f);
  EXPECT_EQ(GetFloat("i", 0), 3.0f);
  EXPECT_EQ(GetString("s"), "x");
  // Values of other types are dropped on loading and don't count as keys. They are no damage
  // either: the file gives no warning.
  for (const char* key : {"b", "n", "a", "o"}) EXPECT_FALSE(HasKey(key)) << key;
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefsTest, ADamagedFileGivesDefaultsAndOneWarning) {
  // A cut-off object, plain text, two valid JSON values that aren't objects, and an empty file. An
  // empty file counts as damaged, while a missing one is a normal first run.
  for (const char* text : {"{\"music\": 0.3", "not json", "[1, 2]", "\"text\"", ""}) {
    SCOPED_TRACE(text);
    WriteFile(text);
    SetFloat("music", 0.9f);  // a load replaces what was in memory
    log::Capture capture;
    Load(path_);
    EXPECT_FALSE(HasKey("music"));
    EXPECT_EQ(GetFloat("music", 1.0f), 1.0f);
    auto lines = capture.lines();
    // One warning for each file, and it names the path so that the file can be found.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::Warning);
    EXPECT_NE(lines[0].text.find(path_), std::string::npos);
    EXPECT_NE(lines[0].text.find("damaged"), std::string::npos);
  }
  // The game goes on: the next save writes a good file.
  SetFloat("music", 0.4f);
  Save();
  Reset();
  Load(path_);
  EXPECT_EQ(GetFloat("music", 0), 0.4f);
}

// A file nested too deep for the library to write back, or bigger than any
// preferences file, is damaged as a whole.
TEST_F(PrefsTest, AFileTooDeepOrTooBigIsDamaged) {
  const std::string good = R"({"saved_lang": "en", "music": 0.3})";
  const struct {
    std::string text;
    const char* said;
  } cases[] = {
      {R"({"saved_lang": "en", "music": 0.3, "x": )" + test::Nested(test::kDeep) + "}",
       "nests deeper than 32 levels"},
      {test::PaddedTo(good, 256 * 1024 + 1), "is larger than 256 KiB"},
  };
  for (const auto& c : cases) {
    WriteFile(c.text);
    log::Capture capture;
    Load(path_);
    // The file says "en", so getting "ru" shows that the readable part of a damaged file isn't
    // kept.
    EXPECT_EQ(GetString("saved_lang", "ru"), "ru") << c.said;
    EXPECT_EQ(capture.Count(c.said), 1u) << c.said;
    EXPECT_EQ(capture.Count("damaged"), 1u) << c.said;
  }
  // Exactly 262144 bytes, one less than the case above that was refused. The limit itself is still
  // allowed.
  WriteFile(test::PaddedTo(good, 256 * 1024));
  Load(path_);
  EXPECT_EQ(GetString("saved_lang", "ru"), "en") << "a file of the cap itself is read";
}

TEST_F(PrefsTest, SaveCreatesTheFolder) {
  // The "fresh" folder does not exist yet. Loading from it has to cope with that, and the save has
  // to create it before it can write the file.
  path_ = (dir_ / "fresh" / "prefs.json").string();
  Load(path_);
  SetString("k", "v");
  Save();
  Reset();
  Load(path_);
  EXPECT_EQ(GetString("k"), "v");
}

}  // namespace
}  // namespace wz::prefs

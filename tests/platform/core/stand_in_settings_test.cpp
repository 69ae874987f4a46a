// The stand-in settings file: defaults, every key taken over them, and what
// is wrong in a file reported once and ignored.
#include "platform/stand_in_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/device.h"
#include "platform/host.h"
#include "platform/local/local_ad_network.h"
#include "platform/log.h"
#include "support/hostile_input.h"
#include "support/stand_in_engine.h"
#include "support/temp_dir.h"

namespace wz::local {
namespace {

// Parse gets the text itself and a name to use in its warnings. An empty object sets no key, so
// the values read here are the defaults, and later tests lean on them: a fill rate of 1, a
// successful purchase and the account "Player" are how they tell that a bad value was not taken.
TEST(StandInSettingsTest, AnEmptyFileGivesTheOrdinaryCaseAndSendsNothingAnywhere) {
  StandInSettings s = StandInSettings::Parse("{}", "test");
  EXPECT_DOUBLE_EQ(s.ads.fillRate, 1.0);
  EXPECT_FALSE(s.ads.failLoad);
  EXPECT_FALSE(s.ads.failShow);
  EXPECT_EQ(s.store.purchase, Outcome::Success);
  EXPECT_EQ(s.host.shortcut, Outcome::Success);
  EXPECT_FALSE(s.host.showShopButton);
  EXPECT_EQ(s.gamesServices.signIn, SignInAnswer::Success);
  EXPECT_EQ(s.remoteSettings.start, Outcome::Success);
  EXPECT_FALSE(s.gamesServices.networkLoss);
  EXPECT_EQ(s.gamesServices.account, "Player");
  // No address of any kind is set by default.
  EXPECT_EQ(s.remoteSettings.url, "");
  EXPECT_EQ(s.remoteSettings.probeUrl, "");
  EXPECT_EQ(s.host.currencyPictureUrl, "");
  EXPECT_EQ(s.gamesServices.photoUrl, "");
  EXPECT_EQ(s.gamesServices.cloudDir, "");
}

// Many values differ from the defaults checked above, such as a fill rate of 0 against 1 or a
// purchase that fails against one that succeeds. A key that Parse passed over would therefore show
// up as its default. A new key needs an entry in the text and an expectation below it.
TEST(StandInSettingsTest, EveryCaseATesterAsksForIsOneKey) {
  StandInSettings s = StandInSettings::Parse(R"({
      "device": {"model": "HUAWEI HWDRA-MG", "os": "Android OS 8.1.0 / API-27"},
      "ads": {"fillRate": 0, "loadSeconds": 0.25, "failShow": true, "failLoad": true,
              "closeButtonSeconds": 1, "videoSeconds": 2, "headlessCloseSeconds": 4},
      "remoteSettings": {"url": "http://127.0.0.1:9/s.json", "probeUrl": "http://127.0.0.1:9/",
                         "probeTimeoutSeconds": 0.5, "fetchTimeoutSeconds": 3, "maxBytes": 100,
                         "start": "fail"},
      "store": {"purchase": "fail", "answerSeconds": 0},
      "host": {"showShopButton": true, "shortcut": "fail", "currencyPictureUrl": "file:///tmp/c.png"},
      "web": {"timeoutSeconds": 5, "maxBytes": 1000},
      "android": {"installedPackages": ["a.b"], "servicesStatus": 2},
      "gamesServices": {"signIn": "cancelled", "interactiveSignIn": "error", "networkLoss": true,
                        "latencySeconds": 2, "account": "Ann", "cloudDir": "/tmp/c", "photoUrl": "x"}
  })",
                                             "test");
  EXPECT_EQ(s.device.model, "HUAWEI HWDRA-MG");
  // The JSON key is "os" while the field is operatingSystem, so the two names have to be matched
  // by hand when either changes.
  EXPECT_EQ(s.device.operatingSystem, "Android OS 8.1.0 / API-27");
  EXPECT_DOUBLE_EQ(s.ads.fillRate, 0);
  EXPECT_DOUBLE_EQ(s.ads.loadSeconds, 0.25);
  EXPECT_TRUE(s.ads.failShow);
  EXPECT_TRUE(s.ads.failLoad);
  EXPECT_DOUBLE_EQ(s.ads.closeButtonSeconds, 1);
  EXPECT_DOUBLE_EQ(s.ads.videoSeconds, 2);
  EXPECT_DOUBLE_EQ(s.ads.headlessCloseSeconds, 4);
  EXPECT_EQ(s.remoteSettings.url, "http://127.0.0.1:9/s.json");
  EXPECT_EQ(s.remoteSettings.probeUrl, "http://127.0.0.1:9/");
  EXPECT_DOUBLE_EQ(s.remoteSettings.probeTimeoutSeconds, 0.5);
  EXPECT_DOUBLE_EQ(s.remoteSettings.fetchTimeoutSeconds, 3);
  EXPECT_EQ(s.remoteSettings.maxBytes, 100);
  EXPECT_EQ(s.remoteSettings.start, Outcome::Fail);
  EXPECT_EQ(s.store.purchase, Outcome::Fail);
  EXPECT_DOUBLE_EQ(s.store.answerSeconds, 0);
  EXPECT_TRUE(s.host.showShopButton);
  EXPECT_EQ(s.host.shortcut, Outcome::Fail);
  EXPECT_EQ(s.host.currencyPictureUrl, "file:///tmp/c.png");
  EXPECT_DOUBLE_EQ(s.web.timeoutSeconds, 5);
  EXPECT_EQ(s.web.maxBytes, 1000);
  EXPECT_EQ(s.android.installedPackages, std::vector<std::string>{"a.b"});
  EXPECT_EQ(s.android.servicesStatus, 2);
  EXPECT_EQ(s.gamesServices.signIn, SignInAnswer::Cancelled);
  EXPECT_EQ(s.gamesServices.interactiveSignIn, SignInAnswer::Error);
  EXPECT_TRUE(s.gamesServices.networkLoss);
  EXPECT_DOUBLE_EQ(s.gamesServices.latencySeconds, 2);
  EXPECT_EQ(s.gamesServices.account, "Ann");
  EXPECT_EQ(s.gamesServices.cloudDir, "/tmp/c");
  EXPECT_EQ(s.gamesServices.photoUrl, "x");
}

struct WrongCase {
  const char* text;
  // A piece of the expected warning rather than the whole line. The prefix with the file's name is
  // checked separately, and the parse error case stops at the opening bracket, so the wording
  // after it is free to vary.
  const char* reported;
};

TEST(StandInSettingsTest, WhatIsWrongIsReportedOnceAndTheDefaultStays) {
  // The servicesStatus case is 2^64 - 1, which turns into -1 when forced into a signed 64-bit
  // number. Since -1 lies within -1000 to 1000, the range has to be checked before the value is
  // narrowed, or the number would pass as a good one.
  const std::vector<WrongCase> cases = {
      {R"({"ads": {"fill": 0}})", "unknown key \"ads.fill\" ignored"},
      {R"({"adverts": {}})", "unknown section \"adverts\" ignored"},
      {R"({"ads": 3})", "\"ads\" should be an object"},
      {R"({"ads": {"fillRate": "none"}})", "\"ads.fillRate\" should be a number"},
      {R"({"ads": {"fillRate": 1.5}})", "\"ads.fillRate\" should be a number from 0 to 1"},
      {R"({"ads": {"failLoad": 1}})", "\"ads.failLoad\" should be true or false"},
      {R"({"store": {"purchase": "maybe"}})", "\"store.purchase\" should be \"success\" or \"fail\""},
      {R"({"gamesServices": {"signIn": true}})",
       "\"gamesServices.signIn\" should be \"success\", \"cancelled\""},
      {R"({"gamesServices": {"account": ""}})",
       "\"gamesServices.account\" should be a name that is not empty"},
      {R"({"android": {"installedPackages": ["a", 2]}})", "should be a list of texts"},
      {R"({"web": {"maxBytes": 2.5}})", "\"web.maxBytes\" should be a whole number"},
      {R"({"android": {"servicesStatus": 18446744073709551615}})",
       "\"android.servicesStatus\" should be a whole number from -1000 to 1000"},
      {R"([1, 2])", "not a JSON object"},
      {R"({"ads": )", "the text is not JSON (parse error"},
  };
  for (const WrongCase& c : cases) {
    // A fresh capture for each text, made before Parse runs, keeps the count of 1 to this case's
    // own warnings. A fault reported twice fails just as a silent one does.
    log::Capture log;
    StandInSettings s = StandInSettings::Parse(c.text, "case.json");
    EXPECT_EQ(log.Count(c.reported), 1u) << c.text;
    EXPECT_TRUE(log.Contains(log::Level::Warning, "Stand-in settings case.json: ")) << c.text;
    // These fields are checked whatever section the fault is in. A failLoad of 1 must not count as
    // true, "maybe" must not become an outcome, and an empty account must not replace "Player".
    EXPECT_DOUBLE_EQ(s.ads.fillRate, 1.0) << c.text;
    EXPECT_FALSE(s.ads.failLoad) << c.text;
    EXPECT_EQ(s.store.purchase, Outcome::Success) << c.text;
    EXPECT_EQ(s.gamesServices.account, "Player") << c.text;
  }
}

// A value nested too deep for the library to write back would end the game
// when its warning line shows it; the whole text is refused instead.
TEST(StandInSettingsTest, ATextNestedTooDeepIsRefusedWhole) {
  log::Capture log;
  StandInSettings s = StandInSettings::Parse(
      R"({"ads": {"failShow": true, "fillRate": )" + test::Nested(test::kDeep) + "}}", "deep.json");
  EXPECT_EQ(log.Count("Stand-in settings deep.json: the text nests deeper than 32 levels"), 1u);
  // failShow is valid and stands before the deep value, so finding it false shows that nothing was
  // taken from the text, unlike a value of the wrong kind, which costs only its own key.
  EXPECT_FALSE(s.ads.failShow);
}

// A file bigger than any settings file, or one that never ends, is refused
// before it is read; the stand-ins keep their defaults.
TEST(StandInSettingsTest, AFileBiggerThanAnySettingsFileIsRefusedUnread) {
  test::TempDir dir;
  const std::string over = dir.path() + "/over.json", cap = dir.path() + "/cap.json";
  // The stream is a temporary, closed at the end of the statement, so the file is complete on disk
  // before Load opens it. The two files differ by one byte, on either side of the limit.
  std::ofstream(over) << test::PaddedTo(R"({"ads": {"fillRate": 0}})", StandInSettings::kMaxBytes + 1);
  std::ofstream(cap) << test::PaddedTo(R"({"ads": {"fillRate": 0}})", StandInSettings::kMaxBytes);
  // /dev/zero has no end and reports a size of 0, so a check of the reported size alone would let
  // it through and the read would never finish.
  for (const std::string& path : {over, std::string("/dev/zero")}) {
    log::Capture log;
    EXPECT_DOUBLE_EQ(StandInSettings::Load(path, true).ads.fillRate, 1.0) << path;
    EXPECT_EQ(log.Count(path + " is larger than 256 KiB; every stand-in keeps its defaults"), 1u) << path;
  }
  // The limit is inclusive. The 0 can only come from the file, because the default is 1.
  EXPECT_DOUBLE_EQ(StandInSettings::Load(cap, true).ads.fillRate, 0) << "a file of the cap itself is read";
}

// What a replay says when it runs on other settings than its recording's:
// the keys whose values would make a difference, and only those.
TEST(StandInSettingsTest, DifferencesNameTheKeysThatWouldChangeAStandIn) {
  const struct {
    const char* what;
    const char* first;
    const char* second;
    // The lines are compared in order. In the case with two values ads.fillRate comes first,
    // although the first text names remoteSettings before ads.
    std::vector<std::string> differ;
  } cases[] = {
      {"the same text", R"({"ads": {"fillRate": 0}})", R"({"ads": {"fillRate": 0}})", {}},
      {"both empty", "", "", {}},
      {"a default said aloud", R"({"ads": {"fillRate": 1}})", "{}", {}},
      {"a value the key refuses", R"({"ads": {"fillRate": 7}})", "", {}},
      {"an unknown key", R"({"ads": {"fill": 0}})", "", {}},
      {"a text that is no object", "[1]", R"({"store": {"purchase": "success"}})", {}},
      {"two values",
       R"({"remoteSettings": {"url": "http://127.0.0.1:9/x"}, "ads": {"fillRate": 0.5}})",
       R"({"ads": {"fillRate": 0.25}})",
       {"ads.fillRate: 0.5 in A, 0.25 in B", R"(remoteSettings.url: "http://127.0.0.1:9/x" in A, the default in B)"}},
      {"set only in the second", "", R"({"gamesServices": {"cloudDir": "/tmp/elsewhere"}})",
       {R"(gamesServices.cloudDir: the default in A, "/tmp/elsewhere" in B)"}},
  };
  for (const auto& c : cases) {
    log::Capture log;
    // Texts are compared by the settings they lead to, not by their wording. A fill rate of 7 is
    // refused, which leaves that side at the default, so it does not differ from a text that sets
    // nothing.
    EXPECT_EQ(StandInSettings::Differences(c.first, c.second, "A", "B"), c.differ) << c.what;
    // Comparing stays silent even for the refused value, the unknown key and the text that is no
    // object, all of which Parse warns about.
    EXPECT_TRUE(log.lines().empty()) << c.what;
  }
}

// The bad key comes first in the same section, so reading has to go on after a fault.
TEST(StandInSettingsTest, AGoodKeyBesideABadOneIsStillTaken) {
  log::Capture log;
  StandInSettings s = StandInSettings::Parse(R"({"ads": {"fillRate": "x", "failShow": true}})", "t");
  EXPECT_TRUE(s.ads.failShow);
  EXPECT_EQ(log.Count("should be"), 1u);
}

TEST(StandInSettingsTest, TheEngineReadsSettingsJsonInTheDataFolderOrTheFileItIsGiven) {
  {
    test::StandInEngine game(R"({"ads": {"fillRate": 0.25}})");
    EXPECT_DOUBLE_EQ(game.standIns().settings().ads.fillRate, 0.25);
    EXPECT_DOUBLE_EQ(game.standIns().ads().settings().fillRate, 0.25);
  }
  test::TempDir elsewhere;
  const std::string file = elsewhere.path() + "/no-fill.json";
  std::ofstream(file) << R"({"ads": {"fillRate": 0}})";
  test::TempDir data;
  // The named file says 0, the data folder 0.5 and the default is 1, so the value read later tells
  // which source was used.
  std::ofstream(data.path() + "/settings.json") << R"({"ads": {"fillRate": 0.5}})";
  EngineConfig c;
  c.headless = true;
  c.render = false;
  c.audio = false;
  c.dataDir = data.path();
  c.standInsFile = file;
  {
    // Current() takes no engine, so this one lives in its own block and is gone before the next is
    // built.
    Engine engine(c, MakeHost(c));
    EXPECT_DOUBLE_EQ(Current().settings().ads.fillRate, 0) << "the file given wins over the data folder's";
  }
  c.standInsFile = elsewhere.path() + "/missing.json";
  // The capture has to exist before the engine, whose constructor reads the settings and logs the
  // error.
  log::Capture log;
  Engine engine(c, MakeHost(c));
  EXPECT_TRUE(log.Contains(log::Level::Error, "missing.json cannot be read"));
  // A named file that is missing leads to the defaults, not to the 0.5 still lying in the data
  // folder.
  EXPECT_DOUBLE_EQ(Current().settings().ads.fillRate, 1.0);
}

TEST(DeviceFactsTest, ThePlatformsOwnUnlessTheSettingsSayOtherwise) {
  {
    // With no device section the answers come from the machine running the test, so the model need
    // only be non-empty, while the system's name must contain "Linux". The block ends this engine
    // before the next one brings its own settings.
    test::StandInEngine game;
    EXPECT_FALSE(device::Model().empty());
    EXPECT_NE(device::OperatingSystem().find("Linux"), std::string::npos) << device::OperatingSystem();
  }
  test::StandInEngine game(R"({"device": {"model": "HUAWEI P20", "os": "Android OS 8.0 / API-26"}})");
  EXPECT_EQ(device::Model(), "HUAWEI P20");
  EXPECT_EQ(device::OperatingSystem(), "Android OS 8.0 / API-26");
}

}  // namespace
}  // namespace wz::local

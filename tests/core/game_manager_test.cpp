// Start-up, the manager, scene loading and the loading screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "catalogue/animal_so.h"
#include "core/audio_manager.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "core/tag_manager.h"
#include "gameplay/game_controller.h"
#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "services/google_play_manager.h"
#include "support/game_fixture.h"
#include "ui/palette.h"

using namespace wz;

namespace {

class GameManagerTest : public test::GameFixture {};

// Searches the active scene alone, so the same name can stop resolving after a scene change. Gives
// null both for a missing object and for one without a Label.
Label* FindLabel(const std::string& name) {
  SceneObject* obj = SceneManager::ActiveScene()->Find(name);
  return obj ? obj->GetComponent<Label>() : nullptr;
}

TEST_F(GameManagerTest, FirstStartShowsRussianLoadingTextAndOpensTheGameAfterSignInFails) {
  // Written before the start so that sign-in finds these settings when it runs.
  WriteStandInSettings(R"({"gamesServices": {"signIn": "error", "latencySeconds": 0}})");
  StartApp({.startGame = false});
  Advance(1.f / 60);
  ASSERT_NE(FindLabel("LoadingLabel"), nullptr);
  EXPECT_EQ(FindLabel("LoadingLabel")->text, "Загрузка...");
  EXPECT_EQ(FindLabel("VersionLabel")->text, " " + Engine::Version());
  // No language has been saved yet, so the line that reports one must be absent.
  EXPECT_FALSE(log_->Contains("LoadingController. savedLang="));
  // Sign-in fails one second in (real time), then the game scene opens 0.1 s later.
  Advance(1.0f);
  // About 1.02 s have passed: sign-in has failed, but the 0.1 s delay is still running. The next
  // 0.2 s bring the total to about 1.22 s, past the 1.1 s at which the scene opens.
  EXPECT_EQ(SceneManager::ActiveScene()->name(), TagManager::TAG_LOADING_SCENE);
  Advance(0.2f);
  EXPECT_EQ(SceneManager::ActiveScene()->name(), TagManager::TAG_GAME_SCENE);
  EXPECT_NE(controller(), nullptr);
}

TEST_F(GameManagerTest, SavedLanguageAppliesFromTheLoadingScreen) {
  // This first start only gives the test preferences to write to. The choice is saved to disk, and
  // the second start is the one under test.
  StartApp({.startGame = false});
  prefs::SetString(TagManager::PREF_KEY_SAVED_LANG, "tr");
  prefs::Save();
  StartApp({.startGame = false});
  Advance(1.f / 60);
  EXPECT_EQ(FindLabel("LoadingLabel")->text, "Yükleniyor...");
  EXPECT_TRUE(log_->Contains("LoadingController. savedLang=tr"));
  EXPECT_TRUE(log_->Contains("-->(SET TR)"));
}

TEST_F(GameManagerTest, ASecondManagerDestroysItselfAndChangesNothing) {
  StartApp();
  GameManager* first = GameManager::Instance;
  // A Handle turns false when its object is destroyed, so it can still be asked afterwards, where
  // a raw pointer would dangle.
  Handle<SceneObject> second(SceneObject::Create("GameManager2"));
  second->AddComponent<GameManager>();
  Advance(1.f / 60);
  EXPECT_FALSE(second);
  EXPECT_EQ(GameManager::Instance, first);
  Advance(1.0f);
  EXPECT_NE(controller(), nullptr);  // the game went on
}

TEST_F(GameManagerTest, StartGameDuringTheGameLeavesTheSceneAlone) {
  StartApp();
  // A reload would build a new controller, so an unchanged pointer after half a second shows that
  // the scene stayed.
  GameController* gc = controller();
  manager()->StartGame();
  Advance(0.5f);
  EXPECT_EQ(controller(), gc);
}

TEST_F(GameManagerTest, LoadSceneCompletesWhileTheTimeScaleIsZero) {
  StartApp();
  Handle<GameController> old(controller());
  Time::SetTimeScale(0);
  manager()->LoadScene(TagManager::TAG_GAME_SCENE, 0.1f);
  // The delay of 0.1 s plus one frame. Game time stands still at scale zero, so the load can
  // finish only if its delay counts real time.
  Advance(0.1f + 1.f / 60);
  EXPECT_FALSE(old);  // the old scene is gone and a fresh one runs
  EXPECT_NE(controller(), nullptr);
}

TEST_F(GameManagerTest, RestartSavesScoreZeroAndAnEmptyFieldBeforeTheNewSceneOpens) {
  StartApp();
  manager()->playerStats->data.score = 40;
  manager()->playerStats->data.highscore = 90;
  // Puts 40 and 90 on disk first, so that a stored score of zero can come only from the restart.
  manager()->playerStats->SavePlayerStats(false);
  Handle<GameController> old(controller());
  manager()->RestartGame();
  EXPECT_TRUE(old);  // not yet reloaded
  // Read while the old scene still runs, which proves that RestartGame itself wrote the files
  // before returning. The best score of 90 survives while the score drops from 40 to 0. The match
  // also depends on the order of the fields in the JSON.
  EXPECT_NE(StoredJson(PlayerStatsStorage::FILE_NAME)->find(R"("highscore":90,"score":0,)"), std::string::npos);
  EXPECT_EQ(*StoredJson(GameFieldStorage::FILE_NAME), R"({"Items":[]})");
  Advance(0.2f);
  EXPECT_FALSE(old);
  EXPECT_NE(controller(), nullptr);
}

TEST_F(GameManagerTest, EveryStorageReachesTheServicesAndTheHud) {
  StartApp();
  GameManager* gm = manager();
  const struct {
    const char* what;
    std::function<void()> saveWithCloud;
  } cases[] = {
      {"statistics", [gm] { gm->playerStats->SavePlayerStats(true); }},
      {"field", [gm] { gm->gameFieldStorage->Save(true); }},
      {"collection", [gm] { gm->inventoryStorage->Save(true); }},
  };
  for (const auto& c : cases) {
    // Cleared for each case, since a flag left set by the previous storage would let the next one
    // pass without asking.
    gm->googlePlayManager->needSaveGame = false;
    c.saveWithCloud();
    EXPECT_TRUE(gm->googlePlayManager->needSaveGame) << c.what;
  }
  // A new best score reaches its label through the storage's report.
  gm->playerStats->AddScore(gm->playerStats->data.highscore + 40);
  // The expected text is built from the record after the call, so it holds whatever score the game
  // had before the points were added.
  EXPECT_EQ(controller()->highscoreLabel->text, "Рекорд: " + std::to_string(gm->playerStats->data.highscore));
}

TEST_F(GameManagerTest, LookupByIdReturnsTheFirstRecordOrNone) {
  StartApp();
  // A reference, so the twin added below goes into the manager's own list.
  auto& list = manager()->animalsList;
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(manager()->GetAnimalByID(list[2]->id), list[2]);
  EXPECT_EQ(manager()->GetAnimalByID(987654), nullptr);
  AnimalSO twin = *list[3];
  twin.id = list[1]->id;
  list.push_back(&twin);
  // The twin sits at the end of the list with the same id, so the lookup must stop at the earlier
  // record.
  EXPECT_EQ(manager()->GetAnimalByID(list[1]->id), list[1]);
  // `twin` lives on this function's stack, and the manager outlives the test body. Its pointer
  // must leave the list before the function returns.
  list.pop_back();
}

TEST_F(GameManagerTest, PasswordComesFromTheBuildNumbersAndIsNeverLogged) {
  StartApp();
  EXPECT_EQ(manager()->secret, test::Password());
  for (const auto& line : log_->lines()) EXPECT_EQ(line.text.find(manager()->secret), std::string::npos) << line.text;
}

TEST_F(GameManagerTest, DamagedPreferencesGiveDefaultsAndOneWarning) {
  {
    // The inner braces close the stream, so the damaged text is on disk before the app starts.
    std::ofstream f(dataDir() + "/prefs.json");
    f << "{{{ not json";
  }
  StartApp();
  // Counted instead of searched for once, because a warning repeated at each read would also be
  // wrong.
  size_t warnings = 0;
  for (const auto& l : log_->lines())
    if (l.level == log::Level::Warning && l.text.find("prefs.json") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1u);
  EXPECT_FLOAT_EQ(manager()->audioManager->musicVolume, 0.25f);
}

TEST_F(GameManagerTest, CheckLanguageFollowsTheSavedChoiceOrTheDevice) {
  StartApp();
  // With nothing saved the device decides: uk, be and ru give Russian, tr gives Turkish, de gives
  // English. A saved choice wins over the device, as in tr on a ru device. The saved "RU" in
  // capitals is not taken as Russian, nor does it fall back to the device's language: it gives
  // English.
  struct Case {
    std::string saved, device;
    Lang expected;
  } cases[] = {{"", "uk", Lang::RU}, {"", "be", Lang::RU}, {"", "ru", Lang::RU}, {"", "tr", Lang::TR},
               {"", "de", Lang::EN}, {"tr", "ru", Lang::TR}, {"RU", "ru", Lang::EN}};
  for (const Case& c : cases) {
    // Removes the language stored by the previous row, which would otherwise override this row's
    // device.
    prefs::Reset();
    if (!c.saved.empty()) prefs::SetString(TagManager::PREF_KEY_SAVED_LANG, c.saved);
    engine().SetSystemLanguageForTests(c.device);
    // The language is static and keeps its value between rows; without this, a Russian result
    // could be left over from the row before.
    LiteLocalization::lang = Lang::EN;
    manager()->CheckLanguage();
    EXPECT_EQ(LiteLocalization::lang, c.expected) << c.saved << "/" << c.device;
    EXPECT_EQ(prefs::GetString(TagManager::PREF_KEY_SAVED_LANG), c.saved);  // nothing written
  }
}

TEST_F(GameManagerTest, HeadlessScreenshotOfTheLoadingScreenShowsTheLabel) {
  StartApp({.render = true, .startGame = false});
  Advance(0.2f);
  std::string png = dataDir() + "/loading.png";
  ASSERT_TRUE(engine().SaveScreenshot(png));
  ASSERT_TRUE(std::filesystem::file_size(png) > 1000);
  // The loading label is drawn in the text colour: look for such pixels in its rectangle.
  Label* label = FindLabel("LoadingLabel");
  RectF r = label->object()->GetComponent<Rect>()->ScreenRect();
  Renderer* ren = engine().renderer();
  int textPixels = 0;
  // Samples every second pixel both ways, about a quarter of the rectangle, so 20 hits stand for
  // roughly 80 pixels of text. The tolerance on each channel admits slightly blended pixels.
  for (int y = int(r.y); y < int(r.y + r.h); y += 2)
    for (int x = int(r.x); x < int(r.x + r.w); x += 2) {
      Color c = ren->ReadPixel(x, y);
      if (std::abs(c.r - label->color.r) < 0.12f && std::abs(c.g - label->color.g) < 0.12f &&
          std::abs(c.b - label->color.b) < 0.12f)
        ++textPixels;
    }
  EXPECT_GT(textPixels, 20);
}

// Pixels in an object's on-screen rectangle close to a colour.
int PixelsLike(Renderer& ren, const std::string& objectName, Color color) {
  SceneObject* obj = SceneManager::ActiveScene()->Find(objectName);
  // -1 fails both kinds of check, "more than 20" and "exactly 0", so a renamed or missing object
  // cannot pass for a hidden one. The hidden button is still found by name and gives a real count
  // of 0.
  if (!obj) return -1;
  RectF r = obj->GetComponent<Rect>()->ScreenRect();
  int n = 0;
  for (int y = int(r.y); y < int(r.y + r.h); y += 2)
    for (int x = int(r.x); x < int(r.x + r.w); x += 2) {
      Color c = ren.ReadPixel(x, y);
      n += std::abs(c.r - color.r) < 0.1f && std::abs(c.g - color.g) < 0.1f && std::abs(c.b - color.b) < 0.1f;
    }
  return n;
}

TEST_F(GameManagerTest, AScreenshotOnTheFrameTheGameSceneOpensShowsItStarted) {
  StartApp({.render = true, .startGame = false});
  // Stops at the first frame on which the game scene is active, and the screenshot follows with no
  // further Advance. Any extra frame here would hide a scene that is drawn before it has been set
  // up.
  ASSERT_TRUE(
      AdvanceUntil([] { return SceneManager::ActiveScene()->name() == TagManager::TAG_GAME_SCENE; }, 5));
  ASSERT_TRUE(engine().SaveScreenshot(dataDir() + "/opened.png"));
  Renderer& ren = *engine().renderer();
  // The score is written and the button that appears only for a rewarded change is hidden.
  EXPECT_GT(PixelsLike(ren, "ScoreLabel", palette::Text), 20);
  EXPECT_EQ(PixelsLike(ren, "ChangeAnimal", palette::Available), 0);
}

}  // namespace

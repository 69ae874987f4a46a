// The settings window, played through taps: the language flag's cycle and
// its saved choice, what closing saves, and the actions that close it first.
#include "ui/settings_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/windows_on_demand.h"
#include "catalogue/animal_so.h"
#include "core/audio_manager.h"
#include "core/lite_localization.h"
#include "persistence/player_stats_storage.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/local/advert_overlay.h"
#include "platform/local/local_ad_network.h"
#include "platform/local/local_games_services.h"
#include "platform/local/services_panel.h"
#include "platform/local/stand_ins.h"
#include "platform/slider.h"
#include "services/google_play_manager.h"
#include "support/game_fixture.h"
#include "ui/confirm_window.h"

using namespace wz;

namespace {

// Runs a whole game against a temporary data folder and checks what the settings window changes in
// three places: live objects such as the audio manager and labels, prefs.json, and the stored
// statistics file. Tests begin with Start, which replaces the app and refreshes gc and w, then use
// Open and Close to tap and let simulated time pass. Table tests call Start for each row, so no
// row inherits another's saves. A pointer into the game taken before a Start must not be used
// after it.
class SettingsTest : public test::GameFixture {
 protected:
  // Each case starts as a new player, with a saved language or none.
  void Start(const std::string& savedLang = "") {
    // The order matters: assigning data_ destroys the previous folder object, so the app using it
    // has to stop first, and the saved language has to be on disk before StartApp.
    StopApp();
    data_ = std::make_unique<test::TempDir>();
    // An empty savedLang leaves prefs.json unwritten. Otherwise the temporary stream closes at the
    // end of its statement, so the file is complete when the app starts.
    if (!savedLang.empty())
      std::ofstream(dataDir() + "/prefs.json") << R"({"saved_lang":")" << savedLang << "\"}";
    StartApp();
    gc = controller();
    w = gc->settingsWindow;
    ASSERT_NE(w, nullptr);
  }
  // The ASSERT macros return from the function they stand in, so helpers using them have to return
  // void.
  void Open() {
    TapOn(gc->btSettings);
    Advance(0.3f);
    ASSERT_TRUE(w->isOpen());
  }
  void Close() {
    TapOn(w->buttonClose);
    Advance(0.3f);
    ASSERT_FALSE(w->isOpen());
  }
  nlohmann::json Prefs() {
    std::ifstream in(dataDir() + "/prefs.json");
    // A missing file reads as an empty object, so contains() gives false and value() gives its
    // default.
    if (!in) return nlohmann::json::object();
    return nlohmann::json::parse(in, nullptr, false);
  }
  // Raw bytes, compared only for equality to tell whether a save happened. A missing file gives an
  // empty string, so a first save also counts as a change.
  std::string StatsBytes() {
    std::ifstream in(dataDir() + "/H_player_stats_data.dat", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  std::string FlagShown() { return w->langChangeButton->object()->GetComponent<ImageView>()->sprite->path; }

  GameController* gc = nullptr;
  SettingsWindow* w = nullptr;
};

// The state expected after one press; flag is both the window's langIndex and the index into the
// test's flags array.
struct LangStep {
  int flag;
  Lang lang;
  const char* saved;
  const char* score;  // the score label after the change
};

// The presses run in order within one opening, each starting from the language the one before it
// left.
struct LangCase {
  const char* savedAtStart;
  int flagAtOpen;
  std::vector<LangStep> presses;
};

// The index wraps after Turkish: saved "tr" opens at 2 and the first press gives 0, Russian. With
// nothing saved the window opens at 0, while "de", which has no flag, opens at 1, English.
TEST_F(SettingsTest, TheFlagCyclesRussianEnglishTurkishAndSavesEachChoiceAtOnce) {
  const LangCase cases[] = {
      {"",
       0,
       {{1, Lang::EN, "en", "Score: 0"}, {2, Lang::TR, "tr", "Hesap: 0"}, {0, Lang::RU, "ru", "Счет: 0"}}},
      {"tr", 2, {{0, Lang::RU, "ru", "Счет: 0"}, {1, Lang::EN, "en", "Score: 0"}}},
      {"en", 1, {{2, Lang::TR, "tr", "Hesap: 0"}}},
      {"de", 1, {{2, Lang::TR, "tr", "Hesap: 0"}}},
  };
  const char* flags[] = {"ui/flag_ru.svg", "ui/flag_en.svg", "ui/flag_tr.svg"};
  for (const LangCase& c : cases) {
    SCOPED_TRACE(std::string("saved at start: '") + c.savedAtStart + "'");
    Start(c.savedAtStart);
    Open();
    EXPECT_EQ(w->langIndex, c.flagAtOpen);
    EXPECT_EQ(FlagShown(), flags[c.flagAtOpen]);
    for (const LangStep& step : c.presses) {
      SCOPED_TRACE(step.saved);
      TapOn(w->langChangeButton);
      EXPECT_EQ(w->langIndex, step.flag);
      EXPECT_EQ(FlagShown(), flags[step.flag]);
      EXPECT_EQ(LiteLocalization::lang, step.lang);
      EXPECT_EQ(Prefs().value("saved_lang", ""), step.saved) << "written to the file at once";
      EXPECT_EQ(gc->scoreLabel->text, step.score);
      EXPECT_EQ(gc->highscoreLabel->text, LiteLocalization::Highscore() + ": 0");
      EXPECT_FALSE(w->toggleShowAnimalsInfo->object()->activeInHierarchy());
      // The dirty mark stands for unsaved volumes, so a language change, already written by
      // itself, must leave it unset.
      EXPECT_FALSE(w->dirty) << "a language is no volume";
    }
    Close();
  }
}

// The first three flags choose the taps; saves is the one answer expected of the statistics file,
// the cloud flag and the volume keys alike.
struct SaveCase {
  const char* name;
  bool music, sound, language;
  bool saves;
};

TEST_F(SettingsTest, ClosingSavesVolumesAndStatisticsWithTheCloudOnlyWhenASliderMoved) {
  const SaveCase cases[] = {
      {"music only", true, false, false, true},
      {"sound only", false, true, false, true},
      {"both", true, true, false, true},
      {"language only", false, false, true, false},
      {"opened and closed", false, false, false, false},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    AudioManager* audio = manager()->audioManager;
    PlayerStatsStorage& stats = *manager()->playerStats;
    Open();
    EXPECT_EQ(Time::timeScale(), 0);
    // Taken after opening, so writes made while starting or opening do not count as the window's
    // save.
    const std::string before = StatsBytes();
    // Cleared here so that a true value after closing can come only from this row.
    manager()->googlePlayManager->needSaveGame = false;
    // A new player has music at 0.25 and sound at 0.5, so a tap at 0.9 or 0.1 of the width is a
    // real move either way. The checks below leave a margin instead of expecting exactly those
    // values.
    if (c.music) TapAt(PointIn(w->sliderMusic->object(), 0.9f, 0.5f));
    if (c.sound) TapAt(PointIn(w->sliderSound->object(), 0.1f, 0.5f));
    if (c.language) TapOn(w->langChangeButton);
    if (c.music) {
      EXPECT_GT(audio->musicVolume, 0.7f);
      EXPECT_EQ(audio->audioSources[0]->volume(), audio->musicVolume) << "the music follows at once";
    }
    if (c.sound) {
      EXPECT_LT(audio->soundVolume, 0.3f);
    }
    EXPECT_EQ(StatsBytes(), before) << "nothing is saved while the window is open";
    Close();
    EXPECT_EQ(Time::timeScale(), 1);

    EXPECT_EQ(StatsBytes() != before, c.saves);
    EXPECT_EQ(manager()->googlePlayManager->needSaveGame, c.saves) << "the statistics go to the cloud too";
    nlohmann::json prefs = Prefs();
    // The folder is new for each row, so a volume key can only come from this run. Moving one
    // slider saves both volumes, and the language row has a prefs.json without either key.
    EXPECT_EQ(prefs.contains("musicVolume"), c.saves);
    EXPECT_EQ(prefs.contains("soundVolume"), c.saves);
    if (c.saves) {
      EXPECT_FLOAT_EQ(prefs["musicVolume"].get<float>(), audio->musicVolume);
      EXPECT_FLOAT_EQ(prefs["soundVolume"].get<float>(), audio->soundVolume);
      nlohmann::json stored = nlohmann::json::parse(StoredJson("H_player_stats_data").value_or("{}"));
      EXPECT_FLOAT_EQ(stored["musicVolume"].get<float>(), audio->musicVolume);
      EXPECT_FLOAT_EQ(stored["soundVolume"].get<float>(), audio->soundVolume);
      EXPECT_FLOAT_EQ(stats.data.musicVolume, audio->musicVolume);
    }
    // Open and closed again untouched: the last change is not saved twice.
    const std::string after = StatsBytes();
    Open();
    Close();
    EXPECT_EQ(StatsBytes(), after);
  }
}

TEST_F(SettingsTest, TheSlidersShowTheVolumesAndAVolumeChangedElsewhereReachesTheLastHandlers) {
  Start();
  AudioManager* audio = manager()->audioManager;
  Open();
  EXPECT_FLOAT_EQ(w->sliderMusic->value(), 0.25f);
  EXPECT_FLOAT_EQ(w->sliderSound->value(), 0.5f);
  Close();
  // Changed by another part of the game while the window was closed: the
  // value set at the next opening is heard as a move.
  audio->musicVolume = 0.6f;
  Open();
  EXPECT_FLOAT_EQ(w->sliderMusic->value(), 0.6f);
  // Setting the slider from 0.25 to 0.6 on opening marks the window dirty without a tap, and the
  // statistics in memory hold 0.6 before it closes.
  EXPECT_TRUE(w->dirty);
  EXPECT_FLOAT_EQ(manager()->playerStats->data.musicVolume, 0.6f);
  Close();
  EXPECT_FLOAT_EQ(Prefs().value("musicVolume", 0.f), 0.6f);
}

// Each action closes the window first and then leads where it says: the
// games services' own screens, the restart question, the store page.
struct ActionCase {
  const char* name;
  // A pointer to member, because the table is built before any Start and each row gets a new
  // window; w->*c.button finds the button in the current one.
  Ref<Button*> SettingsWindow::*button;
  bool closes;
  const char* servicesCall;  // what the games services were asked for, or nothing
  bool asksRestart;
};

TEST_F(SettingsTest, ActionsCloseTheWindowFirstAndLeadWhereTheySay) {
  const ActionCase cases[] = {
      {"leaderboard", &SettingsWindow::buttonLeaderboard, true, "ShowLeaderboardsScreen()", false},
      {"achievements", &SettingsWindow::buttonAchievs, true, "ShowAchievementsScreen()", false},
      {"restart", &SettingsWindow::buttonRestart, true, nullptr, true},
      {"rate", &SettingsWindow::buttonRate, false, nullptr, false},
  };
  // Counts matching calls so far. Callers compare with an earlier count, so only the call made by
  // their own tap matters.
  auto asked = [](const char* call) {
    const std::vector<std::string> calls = local::Current().gamesServices().calls();
    return std::count(calls.begin(), calls.end(), call);
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // The rate button shows only when storePage is set, so this comes before Open. The opened
    // address is the page followed by "?id=" and packageId.
    w->storePage = "http://127.0.0.1:8/apps/details";
    w->packageId = "org.example.zoo";
    Open();
    // Leaves an unsaved change behind. Without it closing would write nothing, and the statistics
    // could not show whether the window closed through its saving path.
    TapAt(PointIn(w->sliderMusic->object(), 0.8f, 0.5f));
    const std::string before = StatsBytes();
    const long screensBefore = c.servicesCall ? asked(c.servicesCall) : 0;
    TapOn(w->*c.button);
    Advance(0.3f);
    EXPECT_EQ(w->isOpen(), !c.closes);
    EXPECT_EQ(StatsBytes() != before, c.closes) << "closing first saves the moved slider";
    if (c.servicesCall) {
      // The request may arrive some frames after the tap, so it gets up to two seconds.
      EXPECT_TRUE(AdvanceUntil([&] { return asked(c.servicesCall) == screensBefore + 1; }, 2));
    }
    // The message is read only if the confirm window is open, and must match too, so another
    // question does not pass for the restart one.
    EXPECT_EQ(
        gc->confirmWindow->isOpen() && gc->confirmWindow->message->text == LiteLocalization::ConfirmRestart(),
        c.asksRestart);
    const bool rated = c.button == &SettingsWindow::buttonRate;
    // Fatal on a wrong count, because the first element is read next.
    ASSERT_EQ(engine().openedURLs().size(), rated ? 1u : 0u);
    if (rated) {
      EXPECT_EQ(engine().openedURLs()[0], "http://127.0.0.1:8/apps/details?id=org.example.zoo");
    }
  }
}

// No button leads to the sign-in prompt; the window's entry point opens it
// over the game once the window has closed.
TEST_F(SettingsTest, TheSignInPromptOpensOnceTheWindowHasClosed) {
  Start();
  Open();
  w->ShowConfirmAuth();
  Advance(0.3f);
  EXPECT_FALSE(w->isOpen());
  ASSERT_TRUE(gc->confirmWindow->isOpen());
  EXPECT_EQ(gc->confirmWindow->message->text, LiteLocalization::ConfirmAuth());
}

TEST_F(SettingsTest, AGameWithoutAStorePageOffersNoRating) {
  Start();
  w->storePage.clear();
  Open();
  EXPECT_FALSE(w->buttonRate->object()->activeInHierarchy());
  // The panel ends under the restart button.
  RectF panel = w->object()->GetComponent<Rect>()->ScreenRect();
  RectF restart = w->buttonRestart->object()->GetComponent<Rect>()->ScreenRect();
  // Screen y grows downwards, so y + h is a bottom edge. The panel has to reach below the button
  // by less than a tenth of its own height: under 60 for a panel 600 high.
  EXPECT_GT(panel.y + panel.h, restart.y + restart.h);
  EXPECT_LT(panel.y + panel.h - (restart.y + restart.h), 0.1f * panel.h);
}

// The services' own screens and the advert are the platform's, yet they
// speak the language chosen here, and the achievements bear their animals' names.
TEST_F(SettingsTest, ThePlatformsOwnScreensSpeakTheLanguageChosenHereAndNameAchievementsAfterAnimals) {
  Start("tr");
  local::LocalGamesServices& services = local::Current().gamesServices();
  // Waits for a screen that already has rows. If none comes, it returns an empty list, so the
  // comparison fails without following a null pointer.
  auto openAchievements = [&] {
    Open();
    TapOn(w->buttonAchievs);
    EXPECT_TRUE(AdvanceUntil([&] { return services.screenOnTop() && !services.screenOnTop()->rows().empty(); }, 2));
    return services.screenOnTop() ? services.screenOnTop()->rows() : std::vector<std::string>{};
  };
  // Each achievement under the name of the animal whose merge unlocks it, in the game's language.
  auto expected = [&](Lang lang, const std::string& locked) {
    // Rows follow animalsList order, skip animals with a negative achievIndex, and join name and
    // state with a tab. The Lang value indexes animalName, so the two orders have to agree.
    std::vector<std::string> rows;
    for (const AnimalSO* a : manager()->animalsList)
      if (a->achievIndex >= 0) rows.push_back(a->animalName[size_t(lang)] + "\t" + locked);
    return rows;
  };
  std::vector<std::string> rows = openAchievements();
  // Checked apart from the contents: if too few animals carried an achievement, both lists could
  // be equally short and still match.
  EXPECT_EQ(rows.size(), size_t(GooglePlayManager::kAchievementCount));
  EXPECT_EQ(rows, expected(Lang::TR, "kilitli"));
  TapAt({20, 20});  // the screen closes at a tap
  Advance(0.1f);
  // The old screen has to be gone, or its Turkish rows could be taken for those of the next
  // opening.
  ASSERT_EQ(services.screenOnTop(), nullptr);

  Open();
  TapOn(w->langChangeButton);  // Turkish -> Russian
  Close();
  // No restart comes between, so the running services have to pick up the new language themselves.
  EXPECT_EQ(openAchievements(), expected(Lang::RU, "не получено"));
  TapAt({20, 20});
  Advance(0.1f);

  ASSERT_TRUE(WindowsOnDemand::Open("advert", *gc));
  ASSERT_TRUE(AdvanceUntil([] { return local::Current().ads().advertOnScreen() != nullptr; }, 3));
  std::vector<std::string> texts;
  for (Label* l : local::Current().ads().advertOnScreen()->object()->GetComponentsInChildren<Label>(true))
    texts.push_back(l->text);
  // The labels are searched by text, wherever they stand in the advert; Russian is expected
  // because it was the last language chosen.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Видео с наградой"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Закрыть"), texts.end());
}

}  // namespace

// The Back key's order, the window manager's close, and leaving the game:
// driven by keys, taps and closes through the input queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "collection/map_window.h"
#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "monetisation/timer_before_ad.h"
#include "platform/input.h"
#include "services/leaderboard_window.h"
#include "support/game_fixture.h"
#include "ui/confirm_window.h"
#include "ui/settings_window.h"
#include "ui/window.h"

using namespace wz;

namespace {

enum class W { Countdown, Confirm, Settings, Leaderboard, Map };

class WindowsTest : public test::GameFixture {
 protected:
  void StartGame() {
    StartFreshApp();
    gc = controller();
    ASSERT_NE(gc, nullptr);
  }
  Window* Of(W w) {
    switch (w) {
      case W::Countdown:
        return gc->timerBeforeAdWindow;
      case W::Confirm:
        return gc->confirmWindow;
      case W::Settings:
        return gc->settingsWindow;
      case W::Leaderboard:
        return gc->leaderboardWindow;
      case W::Map:
        return gc->mapWindow;
    }
    return nullptr;
  }
  // Each through the way the game opens it.
  void OpenWindow(W w) {
    switch (w) {
      case W::Confirm:
        gc->ConfirmRestart();
        break;
      case W::Settings:
        gc->ShowSettings();
        break;
      case W::Leaderboard:
        gc->leaderboardWindow->Show(false);
        break;
      case W::Countdown:
        gc->timerBeforeAdWindow->Show([] {});  // counts down for 2.25 s, longer than each case
        break;
      case W::Map:
        gc->ShowMapWindow();
        break;
    }
    Advance(0.3f);
  }
  std::set<W> OpenWindows() {
    std::set<W> open;
    for (W w : {W::Countdown, W::Confirm, W::Settings, W::Leaderboard, W::Map})
      if (Of(w)->isOpen()) open.insert(w);
    return open;
  }
  bool AskingToLeave() {
    return gc->confirmWindow->isOpen() && gc->confirmWindow->message->text == LiteLocalization::ConfirmExit();
  }

  GameController* gc = nullptr;
};

struct BackCase {
  const char* name;
  std::vector<W> open;  // opened in this order, so the later ones are on top
  std::set<W> after;    // still open after one press of Escape
  bool asksToLeave;
};

TEST_F(WindowsTest, BackClosesTheFirstOpenWindowOfItsOrderOrAsksAboutLeaving) {
  const std::vector<BackCase> cases = {
      {"the countdown holds everything", {W::Settings, W::Countdown}, {W::Settings, W::Countdown}, false},
      {"the countdown under a dialog", {W::Countdown, W::Confirm}, {W::Countdown, W::Confirm}, false},
      {"the dialog first", {W::Confirm, W::Settings}, {W::Settings}, false},
      {"then the settings", {W::Settings, W::Leaderboard}, {W::Leaderboard}, false},
      {"then the leaderboard", {W::Leaderboard, W::Map}, {W::Map}, false},
      {"then the map", {W::Map}, {}, false},
      {"nothing open", {}, {W::Confirm}, true},
  };
  for (const BackCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartGame();
    for (W w : c.open) OpenWindow(w);
    PressKey(Key::Escape);
    Advance(0.5f);
    EXPECT_EQ(OpenWindows(), c.after);
    EXPECT_EQ(AskingToLeave(), c.asksToLeave);
    EXPECT_FALSE(engine().quitRequested());
  }
}

TEST_F(WindowsTest, TheSettingsClosedByBackGiveTheGameItsTimeBack) {
  StartGame();
  TapOn(gc->btSettings);
  Advance(0.3f);
  ASSERT_TRUE(gc->settingsWindow->isOpen());
  EXPECT_EQ(Time::timeScale(), 0);
  PressKey(Key::Escape);
  EXPECT_FALSE(gc->settingsWindow->isOpen());
  EXPECT_EQ(Time::timeScale(), 1);
}

struct CloseCase {
  const char* name;
  // What happens between the first and the second close.
  enum { Nothing, AnswerNo, Back } between;
  bool secondCloseLeaves;
};

TEST_F(WindowsTest, ClosingTheWindowAsksOnceAndASecondCloseLeaves) {
  const CloseCase cases[] = {
      {"closed twice", CloseCase::Nothing, true},
      {"No, then closed again", CloseCase::AnswerNo, false},
      {"Back, then closed again", CloseCase::Back, false},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartGame();
    CloseWindow();
    Advance(0.3f);
    EXPECT_TRUE(AskingToLeave());
    EXPECT_FALSE(engine().quitRequested());
    if (c.between == CloseCase::AnswerNo) TapOn(gc->confirmWindow->button2);
    if (c.between == CloseCase::Back) PressKey(Key::Escape);
    Advance(0.3f);
    CloseWindow();
    EXPECT_EQ(engine().quitRequested(), c.secondCloseLeaves);
    if (c.secondCloseLeaves) {
      EXPECT_EQ(engine().exitCode(), 0);
    } else {
      EXPECT_TRUE(AskingToLeave()) << "a close after the question was put away asks again";
    }
  }
}

TEST_F(WindowsTest, ClosingTheWindowBeforeTheGameSceneLeavesAtOnce) {
  StartApp({.startGame = false});
  CloseWindow();
  EXPECT_TRUE(engine().quitRequested());
  EXPECT_EQ(engine().exitCode(), 0);
}

// Every file of the data folder and its bytes (saves are encrypted with a
// fresh salt each time, so any save changes them).
std::map<std::string, std::string> FolderBytes(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".log") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out[entry.path().filename().string()] = std::string((std::istreambuf_iterator<char>(in)), {});
  }
  return out;
}

TEST_F(WindowsTest, LeavingEndsTheLoopWithStatusZeroAndSavesNothingOnTheWayOut) {
  StartGame();
  for (float x : {-2.f, 2.f}) {
    ASSERT_TRUE(WaitUntilHolding());
    DropAt(x);
  }
  ASSERT_TRUE(WaitUntilHolding());
  // A volume moved but not saved yet (the settings save when they close),
  // and the pile moving on since its last save.
  TapOn(gc->btSettings);
  Advance(0.3f);
  TapAt(PointIn(gc->settingsWindow->sliderMusic->object(), 0.9f, 0.5f));
  ASSERT_TRUE(gc->settingsWindow->dirty);
  CloseWindow();
  Advance(0.3f);
  ASSERT_TRUE(AskingToLeave());
  const auto before = FolderBytes(dataDir());
  ASSERT_TRUE(before.count("H_player_stats_data.dat"));
  ASSERT_TRUE(before.count("H_game_field_data.dat"));

  TapOn(gc->confirmWindow->button1);
  EXPECT_TRUE(engine().quitRequested());
  EXPECT_EQ(engine().exitCode(), 0);
  StopApp();  // every object and the engine go; none may save
  EXPECT_EQ(FolderBytes(dataDir()), before);
}

}  // namespace

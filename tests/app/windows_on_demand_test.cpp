// Windows opened by name (wobble --open NAME) through their own entry points.
#include "app/windows_on_demand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "collection/map_window.h"
#include "collection/new_animal_window.h"
#include "collection/select_new_animal.h"
#include "core/event_names.h"
#include "core/lite_localization.h"
#include "monetisation/add_game_shortcut_ui.h"
#include "monetisation/shop_item.h"
#include "monetisation/shop_window.h"
#include "monetisation/timer_before_ad.h"
#include "platform/event_bus.h"
#include "gameplay/game_over.h"
#include "platform/ads.h"
#include "platform/local/advert_overlay.h"
#include "platform/local/local_ad_network.h"
#include "platform/local/local_games_services.h"
#include "platform/local/services_panel.h"
#include "platform/local/stand_ins.h"
#include "services/leaderboard_window.h"
#include "services/player_highscore_ui.h"
#include "support/game_fixture.h"
#include "ui/confirm_window.h"
#include "ui/settings_window.h"
#include "ui/toast_message.h"

using namespace wz;

namespace {

// Adds nothing to the fixture; it only groups these tests under their own name.
class WindowsOnDemandTest : public test::GameFixture {};

// One row per name: `opened` is asked both before and after the window is opened, so it has to be
// false in a fresh app and turn true only through the opening.
struct OpenCase {
  const char* name;
  std::function<bool(GameController&)> opened;
};

// Several cases share the one confirm window, so being open doesn't tell them apart; the message
// has to match the expected question too.
bool Asks(GameController& gc, const std::string& message) {
  return gc.confirmWindow->isOpen() && gc.confirmWindow->message->text == message;
}

// Returns the first toast found under a live canvas, in the order the canvases are listed, or
// nullptr when none of them holds one.
ToastMessage* Toast() {
  for (Canvas* c : Canvas::Live())
    if (auto* t = c->object()->GetComponentInChildren<ToastMessage>(true)) return t;
  return nullptr;
}

TEST_F(WindowsOnDemandTest, EachNameOpensItsWindowThroughTheGamesOwnEntryPoint) {
  // The rows stand in the same order as `WindowsOnDemand::Names()`, because the lists are compared
  // element by element at the end. A new name needs a row at the matching place.
  const OpenCase cases[] = {
      {"settings", [](GameController& gc) { return gc.settingsWindow->isOpen(); }},
      {"map", [](GameController& gc) { return gc.mapWindow->isOpen() && !gc.mapAttention->activeSelf(); }},
      {"new-animal", [](GameController& gc) { return gc.newAnimalWindow->isOpen(); }},
      {"choice", [](GameController& gc) { return gc.selectNewAnimal->isOpen(); }},
      {"confirm-exit", [](GameController& gc) { return Asks(gc, LiteLocalization::ConfirmExit()); }},
      {"confirm-restart", [](GameController& gc) { return Asks(gc, LiteLocalization::ConfirmRestart()); }},
      {"check-internet", [](GameController& gc) { return Asks(gc, LiteLocalization::CheckInternet()); }},
      {"leaderboard",
       [](GameController& gc) {
         // With the board's rows: the player's own best is on it.
         const auto& rows = gc.leaderboardWindow->players;
         // The size is checked before `rows[0]` is read, so a board that is still empty gives
         // false instead of an out-of-range access.
         return gc.leaderboardWindow->isOpen() && rows.size() == 1 && rows[0]->data.thisPlayer;
       }},
      {"shop", [](GameController& gc) { return gc.shopWindow->isOpen(); }},
      {"countdown", [](GameController& gc) { return gc.timerBeforeAdWindow->isOpen(); }},
      {"advert",
       [](GameController&) {
         // There is no advert on screen until one has loaded; the null check makes the condition
         // false meanwhile, so it can be polled.
         auto* ad = local::Current().ads().advertOnScreen();
         return ad && ad->type() == ads::REWARDED_VIDEO;
       }},
      {"interstitial",
       [](GameController&) {
         auto* ad = local::Current().ads().advertOnScreen();
         return ad && ad->type() == ads::INTERSTITIAL;
       }},
      {"services-leaderboards",
       [](GameController&) {
         // Leaderboards and achievements come through the same `screenOnTop()`, and only the
         // `achievements()` flag separates this case from the next one.
         auto* screen = local::Current().gamesServices().screenOnTop();
         return screen && !screen->achievements();
       }},
      {"services-achievements",
       [](GameController&) {
         auto* screen = local::Current().gamesServices().screenOnTop();
         return screen && screen->achievements();
       }},
      {"game-over", [](GameController& gc) { return gc.gameOver->isOpen() && gc.blocking->activeSelf(); }},
      {"game-over-best",
       [](GameController& gc) { return gc.gameOverCongrats->isOpen() && gc.blocking->activeSelf(); }},
      {"toast",
       [](GameController&) {
         // Showing is not enough: the text has to be the failed advert message, which is the toast
         // this name stands for.
         return Toast()->showing() && Toast()->toastText->text == LiteLocalization::ErrorAdLoad();
       }},
  };
  std::vector<std::string> names;
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    names.push_back(c.name);
    // A new app for each name keeps a window left open by the previous row from satisfying or
    // blocking this one.
    StartFreshApp();
    GameController& gc = *controller();
    EventBus::Emit(EventNames::NEW_ANIMAL_CAN_BUY);  // the map's badge, which opening the map takes away
    // Proves that the condition doesn't hold already, so the later success can only come from what
    // happens after this point.
    ASSERT_FALSE(c.opened(gc));
    // The return value only says that the name was accepted; whether the window really appeared is
    // polled separately below.
    ASSERT_TRUE(WindowsOnDemand::Open(c.name, gc));
    // An advert first has to load.
    EXPECT_TRUE(AdvanceUntil([&] { return c.opened(gc); }, 2));
  }
  // Catches a name added to the program without a row here, and also a changed order.
  EXPECT_EQ(WindowsOnDemand::Names(), names);
}

// `window` is the name to open, `label` only describes the row in failure output, and `find` runs
// after the window is open.
struct SizeCase {
  const char* window;
  const char* label;
  std::function<Label*(GameController&)> find;
};

// Long words get the room of a second line or a wider button before they
// are drawn smaller, so each of these texts reads in every language at
// nearly the size it is laid out for.
TEST_F(WindowsOnDemandTest, EveryLanguageReadsTheLongestLabelsAtNearlyTheirSize) {
  const SizeCase cases[] = {
      {"shop", "the advert offer's button", [](GameController& gc) { return gc.shopWindow->items[0]->priceRealText; }},
      {"shop", "the shortcut offer", [](GameController& gc) { return gc.shopWindow->addGameShortcutUI->label; }},
      {"choice", "the title", [](GameController& gc) { return gc.selectNewAnimal->labelTitle; }},
  };
  for (const char* lang : {"ru", "en", "tr"}) {
    // The app is stopped before its data folder is replaced, since assigning `data_` destroys the
    // previous folder object.
    StopApp();
    data_ = std::make_unique<test::TempDir>();
    // Written before the app starts, so the language is there to be read at startup; for "ru" the
    // file holds {"saved_lang":"ru"}. The temporary stream closes at the end of the statement,
    // which flushes the file.
    std::ofstream(dataDir() + "/prefs.json") << R"({"saved_lang":")" << lang << "\"}";
    test::GameOptions options;
    // The measurement below needs a renderer to fit the text with.
    options.render = true;
    for (const SizeCase& c : cases) {
      SCOPED_TRACE(std::string(lang) + ": " + c.window + ", " + c.label);
      StartApp(options);
      ASSERT_TRUE(WindowsOnDemand::Open(c.window, *controller()));
      Advance(0.5f);  // opened whole
      Label* label = c.find(*controller());
      // A hidden or empty label would make the size check meaningless, so it fails here first.
      ASSERT_TRUE(label && label->object()->activeInHierarchy() && !label->text.empty());
      Renderer& r = *engine().renderer();
      const RectF box = label->object()->GetComponent<Rect>()->ScreenRect();
      // The font size is scaled to screen pixels, the unit the fitting works in. With a size of 40
      // and a scale of 1.5, px is 60 and the fitted size must be at least 48.
      const int px = int(std::lround(label->fontSize * CanvasScale(r)));
      EXPECT_GE(float(label->FittedPixelSize(r, px, box.w, box.h)), 0.8f * float(px)) << label->text;
      StopApp();
    }
  }
}

TEST_F(WindowsOnDemandTest, AnUnknownNameOpensNothing) {
  StartApp();
  EXPECT_FALSE(WindowsOnDemand::Has("shop-of-wonders"));
  EXPECT_FALSE(WindowsOnDemand::Open("shop-of-wonders", *controller()));
  EXPECT_FALSE(WindowsOnDemand::Open("", *controller()));
  // Gives a window that opens with a delay the time to show up before the checks that nothing is
  // open.
  Advance(0.5f);
  EXPECT_FALSE(controller()->settingsWindow->isOpen());
  EXPECT_FALSE(controller()->confirmWindow->isOpen());
}

}  // namespace

// Which saves ask for the cloud copy: each storage's request is counted
// while the game does one thing.
#include <gtest/gtest.h>

#include <functional>

#include "catalogue/animal_so.h"
#include "gameplay/dashed_line.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_over.h"
#include "gameplay/jelly.h"
#include "monetisation/add_game_shortcut_ui.h"
#include "monetisation/shop_window.h"
#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

class CloudFlagsTest : public test::GameFixture {
 protected:
  // The order is statistics, field, collection; the expected triples in the table below rely on
  // it. The zero defaults make `counts = {}` a full reset.
  struct Counts {
    int stats = 0, field = 0, collection = 0;
  };
  // Replaces the callbacks of the running app's storages, so from here on requests are counted and
  // no longer go to the handlers set before. It has to be called again after each start.
  void Count() {
    counts = {};
    manager()->playerStats->requestCloudSave = [this] { ++counts.stats; };
    manager()->gameFieldStorage->requestCloudSave = [this] { ++counts.field; };
    manager()->inventoryStorage->requestCloudSave = [this] { ++counts.collection; };
  }
  // Returns only when the next animal is held, so the save made at that spawn falls within the
  // count. A failed ASSERT leaves this helper alone, not the test that called it.
  void DropAndWaitForTheNext() {
    ASSERT_TRUE(WaitUntilHolding());
    DropAt(0);
    ASSERT_TRUE(WaitUntilHolding());
  }
  void MergeTwoChicks() {
    // The two start 1.2 apart in height and 0.1 to the side, close enough to meet within the three
    // seconds allowed.
    Jelly* a = PlaceFree(0, {2.f, -7.f});
    PlaceFree(0, {2.1f, -5.8f});
    ASSERT_TRUE(AdvanceUntil([&] { return a->collided; }, 3));
    Advance(1.f);  // the result has grown and the field is saved
  }
  Counts counts;
};

TEST_F(CloudFlagsTest, EachSaveAsksForTheCloudCopyAsItsRuleSays) {
  // The lambdas capture the fixture and look up manager() and controller() when they run, so each
  // row acts on the app started for it, not on one that has gone.
  const struct {
    const char* what;
    std::function<void()> before;  // at normal play, not counted
    std::function<void()> act;
    Counts expected;
  } cases[] = {
      {"a spawn within ten seconds of the start: the field waits for its ten seconds",
       [this] { Advance(1.2f); },
       [this] { DropAndWaitForTheNext(); },
       {1, 0, 0}},
      {"a spawn after ten seconds of game time",
       [this] { Advance(10.5f); },
       [this] { DropAndWaitForTheNext(); },
       {1, 1, 0}},
      {"a spawn within ten seconds of the last field cloud copy",
       [this] {
         // 10.5 s is past the ten-second limit, so this drop's spawn sends the field and restarts
         // the wait. The counted spawn comes little more than 1.2 s later, well inside the new ten
         // seconds, and only the statistics ask.
         Advance(10.5f);
         DropAndWaitForTheNext();  // this spawn's save carried the field's cloud copy
         Advance(1.2f);
       },
       [this] { DropAndWaitForTheNext(); },
       {1, 0, 0}},
      {"a spawn after ten seconds of pause: the throttle counts game time",
       [this] {
         // Nearly 12 s pass in all, but the 10.5 s at scale zero add nothing to game time. The
         // field's clock stands at about 1.2 s when the drop begins, so its count stays 0.
         Advance(1.2f);
         Time::SetTimeScale(0);
         Advance(10.5f);
         Time::SetTimeScale(1);
       },
       [this] { DropAndWaitForTheNext(); },
       {1, 0, 0}},
      {"a merge below the best score: the collection at the contact, statistics and field at its end",
       [this] { manager()->playerStats->data.highscore = 1000; },
       [this] { MergeTwoChicks(); },
       {1, 1, 1}},
      {"a merge that makes a new best score saves the statistics at once as well",
       [] {},
       [this] { MergeTwoChicks(); },
       {2, 1, 1}},
      {"game over: the cleared field and the statistics",
       [this] { manager()->playerStats->data.highscore = 1000; },
       [this] {
         GameController* gc = controller();
         ASSERT_TRUE(WaitUntilHolding());
         DropAt(0);
         // Setting the counter by hand brings on the game over without stacking animals up to the
         // line. The best score of 1000 set beforehand keeps a new record from adding a save of
         // its own.
         gc->dashedLine->triggerStayCount = 3;
         ASSERT_TRUE(AdvanceUntil([gc] { return gc->gameOver->object()->activeSelf(); }, 6));
       },
       {1, 1, 0}},
      {"a restart: the statistics and the cleared field",
       [] {},
       [this] { manager()->RestartGame(); },
       {1, 1, 0}},
      {"a coin pack bought: the statistics",
       [] {},
       [this] { manager()->PurchaseSuccessEvent("coins2"); },
       {1, 0, 0}},
      {"the shortcut installed: its coins wait for the next save",
       [] {},
       [this] { controller()->shopWindow->addGameShortcutUI->Success(); },
       {0, 0, 0}},
      {"a rating request saves the statistics on the device alone",
       [] {},
       [this] { controller()->ReviewSentEvent(true); },
       {0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Each row needs its own start, because the ten-second wait and the scores would carry over
    // from the row before.
    StartFreshApp();
    ASSERT_TRUE(WaitUntilHolding()) << c.what;
    c.before();
    // Comes after the first spawn and the row's preparation, so the saves they make are left out
    // of the counts.
    Count();
    c.act();
    EXPECT_EQ(counts.stats, c.expected.stats) << c.what;
    EXPECT_EQ(counts.field, c.expected.field) << c.what;
    EXPECT_EQ(counts.collection, c.expected.collection) << c.what;
  }
}

}  // namespace

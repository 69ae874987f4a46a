// The desktop store and host: purchases answered on the main thread after
// their time with the outcome of the settings, the host's shop button,
// currency picture, rewards and shortcut answer.
#include "platform/store.h"

#include <gtest/gtest.h>

#include "platform/local/local_store.h"
#include "platform/log.h"
#include "support/stand_in_engine.h"

namespace wz {
namespace {

// Listen hands out the address of this object through the captured this. The object must therefore
// stay where it is, and no answer may arrive once it is gone.
struct Answers {
  std::vector<std::string> got;
  void Listen() {
    // Both handlers write to one list with a different prefix, so a single comparison checks the
    // kind, the number and the order of the answers.
    store::SetPurchaseHandlers([this](const std::string& id) { got.push_back("bought " + id); },
                               [this](const std::string& id) { got.push_back("failed " + id); });
  }
};

TEST(StoreTest, APurchaseIsAnsweredOnTheMainThreadAfterItsTimeWithTheOutcomeSet) {
  struct Case {
    const char* settings;
    const char* answer;
  };
  // The first case leaves out "purchase" and so relies on its default, Success.
  for (Case c : {Case{R"({"store": {"answerSeconds": 0.5}})", "bought coins3"},
                 Case{R"({"store": {"answerSeconds": 0.5, "purchase": "fail"}})", "failed coins3"}}) {
    test::StandInEngine game(c.settings);
    Answers a;
    a.Listen();
    store::Purchase("coins3");
    // At 0.45 s the answer, due at 0.5 s, must still be missing. The next 0.1 s brings the clock
    // to 0.55 s, past the due time by a margin that does not depend on where a frame ends.
    game.Advance(0.45f);
    EXPECT_TRUE(a.got.empty()) << c.settings;
    game.Advance(0.1f);
    EXPECT_EQ(a.got, std::vector<std::string>{c.answer}) << c.settings;
    // The store also notes the calls made to it, so a purchase passed on twice would show here.
    EXPECT_EQ(game.standIns().store().calls(), std::vector<std::string>{"Purchase(coins3)"});
  }
}

TEST(StoreTest, AnAnswerNobodyHearsIsLoggedAndDropped) {
  // No handler is set in this test. Even with a wait of zero the clock is advanced before the
  // warning is looked for.
  test::StandInEngine game(R"({"store": {"answerSeconds": 0}})");
  log::Capture log;
  store::Purchase("coins1");
  game.Advance(0.1f);
  EXPECT_TRUE(log.Contains(log::Level::Warning, "nobody hears the answer to the purchase of \"coins1\""));
}

TEST(HostTest, TheHostsShopButtonPictureRewardsAndShortcutFollowTheSettings) {
  {
    test::StandInEngine game;
    EXPECT_FALSE(host::ShowsShopButton());
    EXPECT_EQ(host::CurrencyPictureUrl(), "");
  }
  test::StandInEngine game(
      R"({"host": {"showShopButton": true, "shortcut": "fail", "currencyPictureUrl": "http://127.0.0.1:1/c.png"}})");
  EXPECT_TRUE(host::ShowsShopButton());
  EXPECT_EQ(host::CurrencyPictureUrl(), "http://127.0.0.1:1/c.png");
  std::vector<std::string> got;
  host::SetRewardHandler([&](int id) { got.push_back("reward " + std::to_string(id)); });
  host::SetShortcutHandlers([&] { got.push_back("shortcut installed"); },
                            [&] { got.push_back("shortcut failed"); });
  host::GrantReward(3);
  host::InstallShortcut();
  EXPECT_TRUE(got.empty()) << "answers come in a later frame";
  // One frame delivers both answers, in the order in which they were asked for.
  game.Frame();
  EXPECT_EQ(got, (std::vector<std::string>{"reward 3", "shortcut failed"}));
  // The host's settings can be changed while the engine runs, and the next request already follows
  // them.
  game.standIns().store().hostSettings().shortcut = local::Outcome::Success;
  host::InstallShortcut();
  game.Frame();
  EXPECT_EQ(got.back(), "shortcut installed");
}

}  // namespace
}  // namespace wz

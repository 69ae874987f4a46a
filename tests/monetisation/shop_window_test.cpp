// The coin shop through the finger and the stand-in store and host: the
// packs bought and failed, the advert offer, the buttons each opening binds,
// the rewards a host grants, the store's currency picture and the
// install-shortcut offer.
#include "monetisation/shop_window.h"

#include <gtest/gtest.h>

#include "collection/select_new_animal.h"
#include "collection/select_new_animal_element.h"
#include "core/game_manager.h"
#include "monetisation/add_game_shortcut_ui.h"
#include "monetisation/game_push_manager.h"
#include "monetisation/monetisation_fixture.h"
#include "monetisation/shop_item.h"
#include "persistence/player_stats_storage.h"
#include "platform/render.h"
#include "platform/store.h"
#include "support/loopback_server.h"
#include "ui/confirm_window.h"
#include "ui/toast_message.h"

using namespace wz;

namespace {

// Shared settings for most tests here. The store takes half a second to answer, which leaves a gap
// after a tap in which a test can check that nothing has been paid yet. Settings given in its
// place replace the whole text, so they have to turn the shop button on again themselves.
constexpr const char* kHost = R"({"host": {"showShopButton": true}, "store": {"answerSeconds": 0.5},
                                  "ads": {"headlessCloseSeconds": 1}})";

class ShopWindowTest : public test::MonetisationFixture {
 protected:
  // Starts a game with an opening balance that is added, stored and shown before the test begins.
  // With money at 0 the balance is left as the start made it.
  void StartShop(const std::string& standIns = kHost, int money = 0) {
    StartWith(standIns);
    if (money) {
      manager()->playerStats->AddMoney(money);
      manager()->playerStats->SavePlayerStats(false);
      EventBus::Emit(EventNames::UPDATE_MONEY_TEXT_UI);
    }
    // Counting starts only after the opening balance is stored, so cloudSaves holds just the saves
    // that the test's own steps ask for. The hook goes on the statistics of the game just started,
    // which is why it is set here on each start.
    cloudSaves = 0;
    manager()->playerStats->requestCloudSave = [this] { ++cloudSaves; };
  }
  ShopWindow* shop() { return controller()->shopWindow; }
  // Goes through the real button, so the settings must show it. A failed assertion here returns
  // from this helper only; the calling test carries on with its next line.
  void OpenShop() {
    ASSERT_TRUE(controller()->btAddMoney->object()->activeSelf());
    TapOn(controller()->btAddMoney);
    Advance(0.3f);
    ASSERT_TRUE(shop()->isOpen());
  }
  void CloseShop() {
    TapOn(shop()->buttonClose);
    Advance(0.3f);
  }
  // The money in the stored statistics file.
  int StoredMoney() {
    // A missing file and one that does not parse both give -1, which no test expects as a balance,
    // so either shows up as a failed comparison.
    auto json = StoredJson(PlayerStatsStorage::FILE_NAME);
    if (!json) return -1;
    auto data = PlayerStatsStorage::ParseJson(*json, false);
    return data ? data->money : -1;
  }
  int cloudSaves = 0;
};

TEST_F(ShopWindowTest, OnlyAHostShowsTheShopButton) {
  StartWith("{}");
  EXPECT_FALSE(controller()->btAddMoney->object()->activeSelf());
  StartWith(kHost);
  EXPECT_TRUE(controller()->btAddMoney->object()->activeSelf());
}

// Every row starts a new game with 40 coins, so the first pack must end at 240 and the refused
// purchase at 40. The balance is checked in the statistics, the stored file, the game's label and
// the shop's label, since each could fall behind on its own.
TEST_F(ShopWindowTest, EachPackBoughtPaysItsCoinsOnceAndAFailedPurchasePaysNothing) {
  const struct {
    const char* what;
    size_t card;
    size_t button;  // 0: the card itself, 1: its price
    const char* purchase;
    int coins;
    bool fails;
  } cases[] = {
      {"the first pack, by its price", 1, 1, "coins1", 200, false},
      {"the second pack, by the card", 2, 0, "coins2", 350, false},
      {"the third pack", 3, 1, "coins3", 500, false},
      {"the fourth pack", 4, 0, "coins4", 700, false},
      {"a purchase the store refuses", 3, 1, "coins3", 0, true},
  };
  for (const auto& c : cases) {
    std::string settings = kHost;
    // The refusing store still needs the host's shop button, or OpenShop would stop at its first
    // assertion.
    if (c.fails) settings = R"({"host": {"showShopButton": true}, "store": {"purchase": "fail"}})";
    StartShop(settings, 40);
    OpenShop();
    TapOn(shop()->items[c.card]->buttons[c.button]);
    // The whole call list is compared, so a tap that reached the store twice would fail here as
    // well as one that asked for the wrong pack.
    EXPECT_EQ(store().calls(), std::vector<std::string>{std::string("Purchase(") + c.purchase + ")"})
        << c.what;
    EXPECT_EQ(Money(), 40) << c.what << ": nothing before the store answers";
    // Just past the store's half second. The open shop holds the time scale at 0, so the answer
    // must not depend on scaled game time.
    Advance(0.6f);
    EXPECT_EQ(Money(), 40 + c.coins) << c.what;
    EXPECT_EQ(StoredMoney(), 40 + c.coins) << c.what;
    EXPECT_EQ(cloudSaves, c.fails ? 0 : 1) << c.what;
    EXPECT_EQ(controller()->moneyLabel->text, ": " + std::to_string(40 + c.coins)) << c.what;
    EXPECT_EQ(shop()->labelBalance->text, std::to_string(40 + c.coins)) << c.what << ": the shop's own count";
    EXPECT_EQ(Shown(), std::vector<std::string>{c.fails ? "The purchase failed" : "Thanks for purchase!"})
        << c.what;
  }
}

// Calls the manager's handlers directly, without the store. "Coins1" differs from a real id only
// in its capital letter, so ids must match exactly. A failure, in contrast, is reported to the
// player whatever id it carries.
TEST_F(ShopWindowTest, AnAnswerForAnUnknownPackChangesNothing) {
  StartShop(kHost, 40);
  manager()->PurchaseSuccessEvent("coins5");
  manager()->PurchaseSuccessEvent("Coins1");
  EXPECT_EQ(Money(), 40);
  EXPECT_EQ(cloudSaves, 0);
  EXPECT_TRUE(Shown().empty());
  manager()->PurchaseFailedEvent("anything");
  EXPECT_EQ(Shown(), std::vector<std::string>{"The purchase failed"});
  EXPECT_EQ(Money(), 40);
}

// An empty purchaseId is what makes a card an advert offer. Advert calls are cleared before each
// tap and counted afresh, while store calls pile up and are compared with their number before the
// tap.
TEST_F(ShopWindowTest, EveryOpeningBindsEachButtonOfACardToItsPurchaseOrToTheAdvert) {
  StartShop();
  OpenShop();
  for (size_t card = 0; card < shop()->items.size(); ++card) {
    ShopItem* item = shop()->items[card];
    for (Button* b : item->buttons) {
      network().ClearCalls();
      const size_t purchases = store().calls().size();
      TapOn(b);
      if (item->purchaseId.empty()) {
        EXPECT_EQ(Calls("Load(128)"), 1) << "card " << card << ": the advert is asked for";
        EXPECT_EQ(store().calls().size(), purchases) << "card " << card;
      } else {
        EXPECT_EQ(store().calls().back(), "Purchase(" + item->purchaseId + ")") << "card " << card;
        EXPECT_EQ(Calls("Load(128)"), 0) << "card " << card;
      }
    }
  }
  // A card whose purchase is taken away offers the advert from the next opening on, and only that.
  CloseShop();
  // The buttons are bound when the shop opens, so the change is made while it is closed and takes
  // effect with the next opening.
  shop()->items[2]->purchaseId.clear();
  OpenShop();
  const size_t purchases = store().calls().size();
  network().ClearCalls();
  TapOn(shop()->items[2]->buttons[1]);
  EXPECT_EQ(store().calls().size(), purchases);
  // The taps above may already have brought a video, so this one either shows it or asks for one;
  // the sum accepts both but not two calls.
  EXPECT_EQ(Calls("Show(128)") + Calls("Load(128)"), 1);
}

// The offer takes two taps: the first only loads, the second shows the video, and 10 coins become
// 60 once the advert has gone.
TEST_F(ShopWindowTest, TheAdvertOfferPaysFiftyCoinsForAVideoAndATapBeforeItLoadedOnlyLoadsIt) {
  StartShop(kHost, 10);
  OpenShop();
  Button* offer = shop()->items[0]->buttons[1];
  TapOn(offer);
  EXPECT_EQ(Calls("Load(128)"), 1);
  Advance(2);
  EXPECT_EQ(Advert(), nullptr) << "the video that arrives is not shown by itself";
  EXPECT_EQ(Money(), 10);
  TapOn(offer);
  ASSERT_NE(Advert(), nullptr);
  ASSERT_TRUE(UntilTheAdvertHasGone());
  EXPECT_EQ(Money(), 60);
  EXPECT_EQ(StoredMoney(), 60);
  EXPECT_EQ(cloudSaves, 1);
  EXPECT_EQ(controller()->moneyLabel->text, ": 60");
  EXPECT_EQ(Shown(), std::vector<std::string>{"The reward has been received!"});
  EXPECT_TRUE(shop()->isOpen());

  // From here loading fails, so the next tap ends in the error toast and the balance stays at 60.
  network().settings().failLoad = true;
  TapOn(offer);
  Advance(2);
  EXPECT_EQ(Money(), 60);
  EXPECT_EQ(Shown().back(), "Something went wrong.\nThe reward has not been received.");
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: one ending at
// x = 10 and one starting at 10 are apart.
bool Overlap(const RectF& a, const RectF& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Gives the first toast found among the live canvases, or null when there is none, so the caller
// checks before using it.
ToastMessage* Toast() {
  for (Canvas* c : Canvas::Live())
    if (auto* t = c->object()->GetComponentInChildren<ToastMessage>(true)) return t;
  return nullptr;
}

TEST_F(ShopWindowTest, AToastAfterAPurchaseOrARewardNeverCoversTheShopsControls) {
  StartShop();
  OpenShop();
  ToastMessage* toast = Toast();
  ASSERT_NE(toast, nullptr);
  // Taken before any toast has shown, so the last check can tell whether a place changed for the
  // open shop has been put back.
  const float usual = toast->positions[1].y;
  // Frame by frame until the toast is back at rest: it never lies over a
  // button of the shop, and it is read whole on screen.
  auto watch = [&](const char* what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(AdvanceUntil([&] { return toast->showing(); }, 5));
    bool readWhole = false;
    // The cap of 360 frames, six seconds, keeps a toast that never leaves from hanging the test;
    // the check after the loop then reports it.
    for (int frame = 0; toast->showing() && frame < 6 * 60; ++frame) {
      const RectF strip = toast->object()->GetComponent<Rect>()->ScreenRect();
      // One frame is enough: more than half opaque and wholly inside the 960 units of screen
      // height. Without this, a toast that stayed off screen would pass the overlap check.
      if (toast->canvasGroup->alpha > 0.5f && strip.y >= 0 && strip.y + strip.h <= 960) readWhole = true;
      for (Button* b : shop()->object()->GetComponentsInChildren<Button>())
        ASSERT_FALSE(Overlap(strip, b->object()->GetComponent<Rect>()->ScreenRect()))
            << b->object()->name << " at frame " << frame;
      Advance(1.f / 60);
    }
    EXPECT_TRUE(readWhole);
    EXPECT_FALSE(toast->showing());
  };
  TapOn(shop()->items[1]->buttons[0]);  // a coin pack: the store answers with the coins and a toast
  watch("a purchase");
  Button* offer = shop()->items[0]->buttons[1];
  TapOn(offer);  // loads the video
  Advance(2);
  TapOn(offer);
  ASSERT_TRUE(UntilTheAdvertHasGone());
  watch("a reward");
  ASSERT_EQ(Shown(), (std::vector<std::string>{"Thanks for purchase!", "The reward has been received!"}));

  CloseShop();
  EventBus::Emit(EventNames::SHOW_TOAST, std::string("Hello"));
  ASSERT_TRUE(AdvanceUntil([&] { return toast->showing(); }, 1));
  EXPECT_EQ(toast->positions[1].y, usual) << "with no window in the way it reads at its usual place";
}

// Escape acts on the uppermost window: the first press puts the question over the shop, the second
// removes only the question. Game time runs again once the shop itself is closed.
TEST_F(ShopWindowTest, TheShopStopsTheGameAndTheBackKeyAsksAboutLeavingOverIt) {
  StartShop();
  OpenShop();
  EXPECT_EQ(Time::timeScale(), 0.f);
  PressKey(Key::Escape);
  Advance(0.3f);
  EXPECT_TRUE(shop()->isOpen());
  ConfirmWindow* dialog = controller()->confirmWindow;
  EXPECT_TRUE(dialog->isOpen());
  EXPECT_EQ(dialog->message->text, LiteLocalization::ConfirmExit());
  PressKey(Key::Escape);  // the question goes; the shop stays
  Advance(0.3f);
  EXPECT_FALSE(dialog->isOpen());
  EXPECT_TRUE(shop()->isOpen());
  CloseShop();
  EXPECT_FALSE(shop()->isOpen());
  EXPECT_EQ(Time::timeScale(), 1.f);
}

TEST_F(ShopWindowTest, AHostsRewardsByIdAndTheFullScreenAdvertsItNeverShows) {
  StartShop(kHost, 5);
  // This early grant is lost, not kept for later: the final balance of 55 is the opening 5 plus a
  // single reward of 50.
  host::GrantReward(3);  // the shop has never been opened: nobody listens yet
  Advance(1.f / 60);
  EXPECT_EQ(Money(), 5);
  // Set well below 200 so that the countdown's restart by reward 1 can be seen.
  controller()->SetTimeForAd(30);
  host::GrantReward(1);
  Advance(0.3f);
  EXPECT_TRUE(controller()->selectNewAnimal->isOpen());
  EXPECT_EQ(Shown(), std::vector<std::string>{"Choose an animal"});
  EXPECT_NEAR(controller()->timeForAd, 200, 0.5f);
  TapOn(controller()->selectNewAnimal->elements[0]);
  // Opening the shop once is enough to make it listen; the grants below arrive after it has
  // closed.
  OpenShop();
  CloseShop();
  const size_t toasts = Shown().size();
  for (int other : {0, 2, 4}) {  // the shop listens now: only ids 1 and 3 mean anything
    host::GrantReward(other);
    Advance(0.3f);
    EXPECT_EQ(Money(), 5) << other;
    EXPECT_EQ(Shown().size(), toasts) << other;
    EXPECT_FALSE(controller()->selectNewAnimal->isOpen()) << other;
  }
  host::GrantReward(3);
  Advance(1.f / 60);
  EXPECT_EQ(Money(), 55);
  EXPECT_EQ(Shown().back(), "The reward has been received!");

  auto* push = SceneManager::ActiveScene()->Find("GamePushManager")->GetComponent<GamePushManager>();
  bool called = false;
  // Both callbacks set the same flag, so the check after this proves that neither of them ran.
  EXPECT_FALSE(push->ShowFullscreen([&] { called = true; }, [&] { called = true; }));
  EXPECT_FALSE(called);
}

// The reward goes from 20 to 120 in memory and on the label, while the stored file keeps the 20
// that StartShop saved. The wasPrompt mark is what goes with the offer staying hidden at the next
// opening.
TEST_F(ShopWindowTest, TheShortcutOfferPaysOnceTheHostHasInstalledItAndSavesNothingItself) {
  StartShop(kHost, 20);
  OpenShop();
  AddGameShortcutUI* offer = shop()->addGameShortcutUI;
  ASSERT_TRUE(offer->object()->activeSelf());
  EXPECT_EQ(offer->label->text, "Install shortcut");
  EXPECT_EQ(offer->labelReward->text, "+100");
  TapOn(offer->button);
  EXPECT_EQ(store().calls(), std::vector<std::string>{"InstallShortcut()"});
  Advance(1.f / 60);
  EXPECT_FALSE(offer->object()->activeSelf());
  EXPECT_EQ(Money(), 120);
  EXPECT_EQ(manager()->playerStats->data.wasPrompt, 1);
  EXPECT_EQ(controller()->moneyLabel->text, ": 120");
  EXPECT_EQ(StoredMoney(), 20) << "stored with the statistics' next save";
  CloseShop();
  OpenShop();
  EXPECT_FALSE(offer->object()->activeSelf()) << "taken once, never offered again";

  StartShop(R"({"host": {"showShopButton": true, "shortcut": "fail"}})", 20);
  OpenShop();
  TapOn(shop()->addGameShortcutUI->button);
  Advance(1.f / 60);
  EXPECT_EQ(Money(), 20);
  // The expected log line is Russian for "Failed to install the shortcut". After a failure the
  // offer stays up, so the player can try again.
  EXPECT_TRUE(log_->Contains("Не удалось установить ярлык"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Something went wrong.\nThe reward has not been received."});
  EXPECT_TRUE(shop()->addGameShortcutUI->object()->activeSelf());
}

// The currency picture comes over a real connection.
class ThreadedCurrencyPictureTest : public ShopWindowTest {
 protected:
  // The picture is encoded before the server starts because the handlers read png while answering
  // requests; it must not change after that.
  void SetUp() override {
    ShopWindowTest::SetUp();
    Image coin;
    coin.width = coin.height = 8;
    coin.rgba.assign(8 * 8 * 4, 200);
    png = EncodePng(coin);
    server.server.Get("/coin.png", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(png.begin(), png.end()), "image/png");
    });
    // Status and content type both look right here, so only decoding the body can reveal the
    // failure.
    server.server.Get("/broken.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("not a picture", "image/png");
    });
    // The body is a valid picture, so the 404 status alone has to make the download fail.
    server.server.Get("/missing.png", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(std::string(png.begin(), png.end()), "image/png");
    });
    server.Start();
  }
  void TearDown() override {
    // The game is taken down before the server, so the server is still there for any transfer the
    // game has open.
    ShopWindowTest::TearDown();
    server.Stop();
  }
  std::string WithPicture(const std::string& path) {
    return R"({"host": {"showShopButton": true, "currencyPictureUrl": ")" + server.Url(path) + R"("}})";
  }
  // Loading ends on failure as well as on success, so callers look at currencySprite afterwards to
  // learn which it was.
  void UntilDownloaded() {
    ASSERT_TRUE(FramesUntil([this] { return !manager()->LoadingCurrencySprite(); }));
  }
  std::vector<uint8_t> png;
  test::LoopbackServer server;
};

// The download finishes before the shop opens, so the opening finds either a picture or none.
// Advert cards have no currency image at all, while a pack's image exists but is hidden when the
// picture failed.
TEST_F(ThreadedCurrencyPictureTest, PurchaseOffersShowThePictureOnceItHasComeAndNothingWhenItFailed) {
  StartShop(WithPicture("/coin.png"));
  UntilDownloaded();
  ASSERT_TRUE(manager()->currencySprite);
  EXPECT_EQ(manager()->GetCurrencySprite()->nativeWidth, 8);
  EXPECT_EQ(manager()->currencySprite->pivot.x, 0.f);
  OpenShop();
  for (ShopItem* item : shop()->items) {
    if (item->purchaseId.empty()) {
      EXPECT_EQ(item->currencyImage, nullptr);
      continue;
    }
    ASSERT_NE(item->currencyImage, nullptr);
    EXPECT_TRUE(item->currencyImage->object()->activeSelf()) << item->purchaseId;
    EXPECT_EQ(item->currencyImage->sprite, manager()->currencySprite) << item->purchaseId;
  }

  for (const char* bad : {"/broken.png", "/missing.png"}) {
    StartShop(WithPicture(bad));
    UntilDownloaded();
    EXPECT_FALSE(manager()->currencySprite) << bad;
    OpenShop();
    EXPECT_FALSE(shop()->items[1]->currencyImage->object()->activeSelf()) << bad;
  }
}

}  // namespace

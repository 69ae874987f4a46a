// The checks before the games services and their prompts: the internet
// first, then the games app on the phone (the Android-side stand-in), the
// install prompt that opens its store page, the sign-in prompt that only
// closes, the availability status, and the rating's local save. These are
// entry points of a host (nothing in the game calls them), so the tests call
// them and tap the dialog's buttons through the input queue. The suite's
// name starts with "Threaded": the internet probe runs over a real
// connection to a server inside the test.
#include <gtest/gtest.h>

#include "core/lite_localization.h"
#include "persistence/player_stats_storage.h"
#include "platform/json.h"
#include "platform/local/local_android.h"
#include "platform/local/local_games_services.h"
#include "platform/local/stand_ins.h"
#include "support/game_fixture.h"
#include "support/loopback_server.h"
#include "ui/confirm_window.h"
#include "ui/store_page.h"

using namespace wz;

namespace {

class ThreadedServicesChecksTest : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    server.server.Get("/probe", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("ok", "text/plain");
    });
    server.Start();
  }
  void TearDown() override {
    GameFixture::TearDown();  // the game's connections close before the server stops
    server.Stop();
  }
  // A fresh game whose internet check reaches the server (or nothing) and
  // whose phone has these packages.
  void StartGame(bool online, const std::string& installed = R"(["com.google.android.play.games"])") {
    StopApp();
    data_ = std::make_unique<test::TempDir>();
    WriteStandInSettings(R"({"remoteSettings": {"probeUrl": ")" + (online ? server.Url("/probe") : "") +
                         R"("}, "android": {"installedPackages": )" + installed + "}}");
    StartApp();
    controller()->GOOGLE_PLAY_SERVICES_URL =
        store_page::Of("http://127.0.0.1:9/store/apps/details", GameController::GOOGLE_PLAY_SERVICES);
  }
  ConfirmWindow* dialog() { return controller()->confirmWindow; }
  const std::vector<std::string>& OpenedPages() { return local::Current().android().openedUrls(); }
  void Tap(Button* b) {
    TapOn(b);
    Advance(0.3f);
  }

  test::LoopbackServer server;
};

TEST_F(ThreadedServicesChecksTest, TheInternetComesFirstThenTheGamesApp) {
  struct Case {
    const char* what;
    bool online;
    const char* installed;
    bool available;
    std::string message;  // the dialog's, or "" for none
  };
  const Case cases[] = {
      {"online with the games app", true, R"(["com.google.android.play.games"])", true, ""},
      {"online without it: the install prompt", true, "[]", false,
       LiteLocalization::CheckGooglePlayServicesExist()},
      {"offline with it: the notice", false, R"(["com.google.android.play.games"])", false,
       LiteLocalization::CheckInternet()},
      {"offline without it: still the notice", false, "[]", false, LiteLocalization::CheckInternet()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartGame(c.online, c.installed);
    EXPECT_EQ(controller()->IsAvailableGPGS(), c.available);
    Advance(0.3f);
    EXPECT_EQ(dialog()->isOpen(), !c.message.empty());
    if (c.message.empty()) continue;
    EXPECT_EQ(dialog()->message->text, c.message);
    const bool install = c.message == LiteLocalization::CheckGooglePlayServicesExist();
    EXPECT_EQ(dialog()->button2->object()->activeSelf(), install) << "the notice has one button";
    Tap(dialog()->button1);
    EXPECT_FALSE(dialog()->isOpen());
    EXPECT_EQ(OpenedPages().size(), install ? 1u : 0u);
  }
}

TEST_F(ThreadedServicesChecksTest, TheInstallPromptOpensTheGamesAppsPageOrOnlyCloses) {
  StartGame(true, "[]");
  ASSERT_FALSE(controller()->IsAvailableGPGS());
  Advance(0.3f);
  EXPECT_EQ(dialog()->button1->object()->GetComponentInChildren<Label>()->text, LiteLocalization::Install());
  EXPECT_EQ(dialog()->button2->object()->GetComponentInChildren<Label>()->text, LiteLocalization::Close());
  Tap(dialog()->button2);
  EXPECT_FALSE(dialog()->isOpen());
  EXPECT_TRUE(OpenedPages().empty());

  ASSERT_FALSE(controller()->IsAvailableGPGS());
  Advance(0.3f);
  Tap(dialog()->button1);
  ASSERT_EQ(OpenedPages().size(), 1u);
  EXPECT_EQ(OpenedPages()[0], "http://127.0.0.1:9/store/apps/details?id=com.google.android.play.games");

  // A build without a store page address has no page to open.
  controller()->GOOGLE_PLAY_SERVICES_URL =
      store_page::Of(store_page::Address(), GameController::GOOGLE_PLAY_SERVICES);
  ASSERT_TRUE(controller()->GOOGLE_PLAY_SERVICES_URL.empty());
  ASSERT_FALSE(controller()->IsAvailableGPGS());
  Advance(0.3f);
  Tap(dialog()->button1);
  EXPECT_EQ(OpenedPages().size(), 1u);
  EXPECT_TRUE(log_->Contains(log::Level::Warning, "no store page address"));
}

TEST_F(ThreadedServicesChecksTest, TheInstalledAppsQueryIsPreparedOncePerGameScene) {
  StartGame(true);
  EXPECT_EQ(controller()->GetApps, nullptr);
  log_->Clear();
  EXPECT_TRUE(controller()->CheckApps(GameController::GOOGLE_PLAY_SERVICES));
  EXPECT_FALSE(controller()->CheckApps("com.example.other"));
  EXPECT_NE(controller()->GetApps, nullptr);
  EXPECT_TRUE(controller()->activityContext.valid());
  controller()->Initilized();  // once made, kept for the scene
  EXPECT_EQ(log_->Count("Checks " + android::InstalledAppsPlugin::ClassText()), 1u);
}

TEST_F(ThreadedServicesChecksTest, TheSignInPromptOnlyClosesEachTime) {
  StartGame(true);
  for (int button : {1, 2}) {
    SCOPED_TRACE(button);
    controller()->ConfirmAuth();
    Advance(0.3f);
    ASSERT_TRUE(dialog()->isOpen());
    EXPECT_EQ(dialog()->message->text, LiteLocalization::ConfirmAuth());
    EXPECT_EQ(dialog()->button1->object()->GetComponentInChildren<Label>()->text, LiteLocalization::Auth());
    EXPECT_EQ(dialog()->button2->object()->GetComponentInChildren<Label>()->text, LiteLocalization::Close());
    Tap(button == 1 ? dialog()->button1 : dialog()->button2);
    EXPECT_FALSE(dialog()->isOpen());
  }
  for (const std::string& call : local::Current().gamesServices().calls())
    EXPECT_NE(call, "SignInInteractively()") << "the prompt's sign-in is not wired";
}

TEST_F(ThreadedServicesChecksTest, TheAvailabilityStatusComesBackUnchanged) {
  StartGame(true);
  EXPECT_EQ(controller()->IsGooglePlayServicesAvailable(), 0);
  local::Current().android().settings().servicesStatus = 9;
  EXPECT_EQ(controller()->IsGooglePlayServicesAvailable(), 9);
}

TEST_F(ThreadedServicesChecksTest, AReviewSavesTheStatisticsOnTheDeviceAlone) {
  StartGame(true);
  Advance(1.f);
  auto opens = [] {
    int n = 0;
    for (const std::string& call : local::Current().gamesServices().calls())
      n += call.rfind("OpenSavedGame", 0) == 0;
    return n;
  };
  const int before = opens();
  manager()->playerStats->data.money = 77;
  controller()->ReviewSentEvent(true);
  EXPECT_EQ(json::Read<PlayerStatsData>(*StoredJson(PlayerStatsStorage::FILE_NAME))->money, 77);
  Advance(1.f);
  EXPECT_EQ(opens(), before) << "no cloud save";
}

}  // namespace

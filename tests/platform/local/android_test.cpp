// The desktop stand-in of the Android-side components: the installed-apps
// query and the availability status from the settings, store pages recorded
// instead of opened in a headless run.
#include "platform/android.h"

#include <gtest/gtest.h>

#include "platform/local/local_android.h"
#include "platform/log.h"
#include "support/stand_in_engine.h"

namespace wz::android {
namespace {

TEST(AndroidBridgeTest, TheInstalledAppsAndTheAvailabilityComeFromTheSettings) {
  test::StandInEngine game(
      R"({"android": {"installedPackages": ["com.example.games"], "servicesStatus": 9}})");
  InstalledAppsPlugin& plugin = InstalledAppsPlugin::Instance();
  // Instance() hands out one object that several tests use, so each test gives it the activity of
  // its own engine before asking anything.
  plugin.SetContext(CurrentActivity());
  EXPECT_TRUE(plugin.AppInstalledOrNot("com.example.games"));
  EXPECT_FALSE(plugin.AppInstalledOrNot("com.example.other"));
  // The status comes back exactly as the settings give it: 9 here, and 0 in the next test, where
  // the settings name none.
  EXPECT_EQ(IsServicesAvailable(CurrentActivity()), 9);
  EXPECT_FALSE(InstalledAppsPlugin::ClassText().empty());
}

TEST(AndroidBridgeTest, ByDefaultOnlyTheGamesAppIsInstalledAndTheServicesAreAvailable) {
  test::StandInEngine game;
  InstalledAppsPlugin::Instance().SetContext(CurrentActivity());
  EXPECT_TRUE(InstalledAppsPlugin::Instance().AppInstalledOrNot("com.google.android.play.games"));
  EXPECT_FALSE(InstalledAppsPlugin::Instance().AppInstalledOrNot("com.example.games"));
  EXPECT_EQ(IsServicesAvailable(CurrentActivity()), 0);
}

TEST(AndroidBridgeTest, AnEmptyListOfInstalledPackagesLeavesOutTheGamesApp) {
  // An empty list is not the same as no list. Without the key the games app counts as installed,
  // as the test above shows; with an empty one nothing does.
  test::StandInEngine game(R"({"android": {"installedPackages": []}})");
  InstalledAppsPlugin::Instance().SetContext(CurrentActivity());
  EXPECT_FALSE(InstalledAppsPlugin::Instance().AppInstalledOrNot("com.google.android.play.games"));
}

TEST(AndroidBridgeTest, AQueryWithoutTheActivityIsAnErrorAndAnswersNo) {
  // The package asked for is in the installed list, so the "no" below can only come from the
  // missing activity.
  test::StandInEngine game(R"({"android": {"installedPackages": ["a.b"]}})");
  // A new object is needed because Instance() may already hold an activity from an earlier test,
  // and then the error would never be reached.
  InstalledAppsPlugin fresh;
  log::Capture log;
  EXPECT_FALSE(fresh.AppInstalledOrNot("a.b"));
  EXPECT_TRUE(log.Contains(log::Level::Error, "before it was given the activity"));
}

TEST(AndroidBridgeTest, AStorePageIsRecordedNotOpenedInAHeadlessRun) {
  test::StandInEngine game;
  log::Capture log;
  EXPECT_TRUE(OpenStorePage("http://127.0.0.1/details?id=a.b"));
  EXPECT_TRUE(log.Contains("not opened in a headless run"));
  EXPECT_EQ(game.standIns().android().openedUrls(),
            std::vector<std::string>{"http://127.0.0.1/details?id=a.b"});
}

}  // namespace
}  // namespace wz::android

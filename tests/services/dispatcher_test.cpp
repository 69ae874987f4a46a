// The main-thread dispatcher in the running game: actions from other threads,
// pause and focus callbacks fed by the window's events. The suite's name
// starts with "Threaded": CI runs it under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/host.h"
#include "platform/input.h"
#include "services/play_games_helper_object_my.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"

namespace {

// Fixture for tests that post actions or feed window events and then step the engine, because
// nothing posted or fed is delivered until a frame runs. StartApp comes first in each test, so
// that the dispatcher is a real one.
class ThreadedDispatcherTest : public test::GameFixture {
 protected:
  // The dispatcher is reached through static calls, so its state outlives the fixture object.
  // Reset clears it, and without that callbacks registered by one test could fire in the next.
  void TearDown() override {
    test::GameFixture::TearDown();
    PlayGamesHelperObjectMy::Reset();
  }
  void Frame() { Advance(1.f / 60); }
};

TEST_F(ThreadedDispatcherTest, ActionsFromOtherThreadsRunOnTheNextFrameInOrder) {
  StartApp();
  ASSERT_NE(PlayGamesHelperObjectMy::instance(), nullptr);
  // Neither local has a lock: the actions are expected to run on the thread that calls Advance,
  // which is also the one that reads them.
  std::vector<int> ran;
  std::thread::id main = std::this_thread::get_id();
  bool onMain = true;
  // Posting from the main thread queues as well; the action does not run inside the call.
  PlayGamesHelperObjectMy::RunOnGameThread([&] { ran.push_back(1); });
  std::thread worker([&] {
    PlayGamesHelperObjectMy::RunOnGameThread([&] {
      ran.push_back(2);
      onMain = onMain && std::this_thread::get_id() == main;
      // Queued while the batch runs: waits for the next frame.
      PlayGamesHelperObjectMy::RunOnGameThread([&] { ran.push_back(3); });
    });
  });
  // Joining before the frame guarantees that the worker's action is queued after the first one and
  // in time for this batch.
  worker.join();
  EXPECT_TRUE(ran.empty());
  Advance(1.f / 60);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_TRUE(onMain);
  Advance(1.f / 60);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(ThreadedDispatcherTest, OneDispatcherSurvivesSceneLoadsAndAMissingActionIsAnError) {
  StartApp();
  PlayGamesHelperObjectMy* first = PlayGamesHelperObjectMy::instance();
  // A second creation must leave the existing dispatcher in place, together with whatever is
  // queued or registered on it.
  PlayGamesHelperObjectMy::CreateObject();
  EXPECT_EQ(PlayGamesHelperObjectMy::instance(), first);
  manager()->LoadScene("GameScene", 0);
  Advance(0.1f);
  EXPECT_EQ(PlayGamesHelperObjectMy::instance(), first);
  EXPECT_EQ(first->object()->name, "PlayGames_QueueRunner");
  // The null is refused at the call itself, in the poster's own stack, rather than later when a
  // frame would try to run it.
  try {
    PlayGamesHelperObjectMy::RunOnGameThread(nullptr);
    ADD_FAILURE() << "a missing action was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "action");
  }
}

TEST_F(ThreadedDispatcherTest, AFailingActionDoesNotLoseTheRestOfItsBatch) {
  StartApp();
  int coins = 0;
  // The throw happens inside the frame, not here. Posting it first means the reward behind it is
  // only paid if the batch goes on after an exception.
  PlayGamesHelperObjectMy::RunOnGameThread([] { throw std::runtime_error("advert callback failed"); });
  PlayGamesHelperObjectMy::RunOnGameThread([&] { coins += 100; });  // a granted reward
  Frame();
  EXPECT_EQ(coins, 100);
  EXPECT_TRUE(log_->Contains(wz::log::Level::Error,
                             "Exception in an action posted to the main thread: advert callback failed\n"));
}

TEST_F(ThreadedDispatcherTest, PauseAndFocusReachTheCallbacksOncePerChangeInTheOrderAdded) {
  StartApp();
  std::vector<std::string> calls;
  // The returned lambda outlives this call, so it copies the tag but refers to the shared list.
  // For example, record("pause-ads") called with true appends "pause-ads:on".
  auto record = [&](const std::string& tag) {
    return [&calls, tag](bool v) { calls.push_back(tag + (v ? ":on" : ":off")); };
  };
  PlayGamesHelperObjectMy::AddPauseCallback("ads", record("pause-ads"));
  PlayGamesHelperObjectMy::AddPauseCallback("ads", record("pause-again"));  // same key: once
  PlayGamesHelperObjectMy::AddPauseCallback("music", record("pause-music"));
  PlayGamesHelperObjectMy::AddFocusCallback("ads", record("focus-ads"));

  wz::Input& input = engine().input();
  input.AppPaused(true);  // minimised
  input.AppFocus(false);
  EXPECT_TRUE(calls.empty());  // delivered by the next frame
  Frame();
  // Pause callbacks come before focus callbacks, each group in the order added. The missing
  // "pause-again" shows that the first callback under a key wins.
  EXPECT_EQ(calls, (std::vector<std::string>{"pause-ads:on", "pause-music:on", "focus-ads:off"}));
  EXPECT_TRUE(engine().paused());
  EXPECT_FALSE(engine().focused());

  calls.clear();
  input.AppPaused(true);  // no change, no call
  Frame();
  EXPECT_TRUE(calls.empty());

  // Removal returns whether the key was found. Pause and focus keep separate keys: "music" is
  // known only to pause, and removing the pause "ads" leaves the focus one working.
  EXPECT_TRUE(PlayGamesHelperObjectMy::RemovePauseCallback("ads"));
  EXPECT_FALSE(PlayGamesHelperObjectMy::RemovePauseCallback("ads"));
  EXPECT_FALSE(PlayGamesHelperObjectMy::RemoveFocusCallback("music"));
  input.AppPaused(false);
  input.AppFocus(true);
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"pause-music:off", "focus-ads:on"}));
}

TEST_F(ThreadedDispatcherTest, AFailingCallbackIsLoggedAndTheNextOneStillRuns) {
  StartApp();
  // Counts both "next" callbacks, one for pause and one for focus, hence 2 after a single frame.
  int after = 0;
  PlayGamesHelperObjectMy::AddPauseCallback("broken", [](bool) { throw std::runtime_error("pause broke"); });
  PlayGamesHelperObjectMy::AddPauseCallback("next", [&](bool) { ++after; });
  PlayGamesHelperObjectMy::AddFocusCallback("broken", [](bool) { throw std::logic_error("focus broke"); });
  PlayGamesHelperObjectMy::AddFocusCallback("next", [&](bool) { ++after; });
  engine().input().AppPaused(true);
  engine().input().AppFocus(false);
  Frame();
  EXPECT_EQ(after, 2);
  EXPECT_TRUE(
      log_->Contains(wz::log::Level::Error,
                     "Exception in OnApplicationPause: pause broke\n  in the pause callback \"broken\"\n"));
  EXPECT_TRUE(
      log_->Contains(wz::log::Level::Error,
                     "Exception in OnApplicationFocus: focus broke\n  in the focus callback \"broken\"\n"));
}

TEST_F(ThreadedDispatcherTest, ACallbackMayRemoveTheOneAfterItAndAddAnother) {
  StartApp();
  std::vector<std::string> calls;
  // Changes the list while it is being delivered. On the first change "second" is removed before
  // its turn and "third" is added too late to be called. On the next change "third" already
  // exists, so adding it again has no effect and it runs once.
  PlayGamesHelperObjectMy::AddFocusCallback("first", [&](bool) {
    calls.push_back("first");
    PlayGamesHelperObjectMy::RemoveFocusCallback("second");
    PlayGamesHelperObjectMy::AddFocusCallback("third", [&](bool) { calls.push_back("third"); });
  });
  PlayGamesHelperObjectMy::AddFocusCallback("second", [&](bool) { calls.push_back("second"); });
  engine().input().AppFocus(false);
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  engine().input().AppFocus(true);
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "third"}));
}

// An engine with no scene yet is not a running app: the dispatcher made then
// is a dummy.
TEST(ThreadedDispatcherDummyTest, OutsideARunningAppTheDispatcherIsADummyThatRunsNothing) {
  // The engine is built by hand because StartApp would already provide a scene.
  test::TempDir dir;
  wz::EngineConfig config;
  config.headless = true;
  config.render = false;
  config.audio = false;
  config.dataDir = dir.path();
  wz::Engine engine(config, wz::MakeHost(config));
  wz::log::Capture log;
  PlayGamesHelperObjectMy::CreateObject();
  EXPECT_TRUE(PlayGamesHelperObjectMy::isDummy());
  EXPECT_EQ(PlayGamesHelperObjectMy::instance(), nullptr);
  wz::SceneManager::Register("Empty", 0, [](wz::Scene&) {});
  // Starting a scene afterwards does not turn the dummy into a working dispatcher; it stays until
  // Reset.
  engine.StartScene("Empty");
  PlayGamesHelperObjectMy::CreateObject();  // still the dummy
  EXPECT_EQ(PlayGamesHelperObjectMy::instance(), nullptr);
  bool ran = false;
  // The dummy drops the action without running it, throwing or logging.
  PlayGamesHelperObjectMy::RunOnGameThread([&] { ran = true; });
  engine.Advance(0.5f);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(log.lines().empty());
  // The dummy state is static too, so it has to be cleared before another test in the same process
  // starts an app.
  PlayGamesHelperObjectMy::Reset();
  EXPECT_FALSE(PlayGamesHelperObjectMy::isDummy());
}

}  // namespace

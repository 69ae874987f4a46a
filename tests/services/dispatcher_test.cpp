#include <gtest/gtest.h>

#include <thread>

#include "services/play_games_helper_object_my.h"
#include "support/game_fixture.h"

namespace {

class DispatcherTest : public test::GameFixture {};

TEST_F(DispatcherTest, ActionsFromOtherThreadsRunOnTheNextFrameInOrder) {
  StartApp();
  ASSERT_NE(PlayGamesHelperObjectMy::instance(), nullptr);
  std::vector<int> ran;
  std::thread::id main = std::this_thread::get_id();
  bool onMain = true;
  PlayGamesHelperObjectMy::RunOnGameThread([&] { ran.push_back(1); });
  std::thread worker([&] {
    PlayGamesHelperObjectMy::RunOnGameThread([&] {
      ran.push_back(2);
      onMain = onMain && std::this_thread::get_id() == main;
      // Queued while the batch runs: waits for the next frame.
      PlayGamesHelperObjectMy::RunOnGameThread([&] { ran.push_back(3); });
    });
  });
  worker.join();
  EXPECT_TRUE(ran.empty());
  Advance(1.f / 60);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_TRUE(onMain);
  Advance(1.f / 60);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(DispatcherTest, OneDispatcherSurvivesSceneLoadsAndAMissingActionIsAnError) {
  StartApp();
  PlayGamesHelperObjectMy* first = PlayGamesHelperObjectMy::instance();
  PlayGamesHelperObjectMy::CreateObject();
  EXPECT_EQ(PlayGamesHelperObjectMy::instance(), first);
  manager()->LoadScene("GameScene", 0);
  Advance(0.1f);
  EXPECT_EQ(PlayGamesHelperObjectMy::instance(), first);
  EXPECT_THROW(PlayGamesHelperObjectMy::RunOnGameThread(nullptr), std::invalid_argument);
}

}  // namespace

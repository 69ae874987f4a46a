// Work handed from other threads to the main thread through Engine::Post, on
// a real headless engine. The suite's name starts with "Threaded": CI runs it
// under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "support/headless_engine.h"

using namespace wz;

namespace {

constexpr float kFrame = 1.f / 60;

TEST(ThreadedPostTest, ActionsRunOnTheMainThreadAtTheNextFrameAndWhatTheyPostWaitsAFrame) {
  test::HeadlessEngine game;
  std::vector<int> ran;
  const std::thread::id main = std::this_thread::get_id();
  bool onMain = true;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Engine::Post([&, i] {
        ran.push_back(i);
        onMain = onMain && std::this_thread::get_id() == main;
        if (i == 2) Engine::Post([&] { ran.push_back(3); });
      }));
  });
  worker.join();
  EXPECT_TRUE(ran.empty());
  game.engine->Advance(kFrame);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  game.engine->Advance(kFrame);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(onMain);
  EXPECT_FALSE(Engine::Post(nullptr));
}

TEST(ThreadedPostTest, AFailingActionIsLoggedAndTheRestOfItsBatchStillRuns) {
  test::HeadlessEngine game;
  log::Capture log;
  std::vector<int> ran;
  Engine::Post([&] { ran.push_back(1); });
  Engine::Post([] { throw std::runtime_error("no reward today"); });
  Engine::Post([] { throw 42; });
  Engine::Post([&] { ran.push_back(4); });
  game.engine->Advance(kFrame);
  EXPECT_EQ(ran, (std::vector<int>{1, 4}));
  EXPECT_TRUE(log.Contains(log::Level::Error,
                           "Exception in an action posted to the main thread: no reward today\n"
                           "  in action 2 of 4 in this frame's batch\n"));
  EXPECT_TRUE(log.Contains(log::Level::Error,
                           "Exception in an action posted to the main thread: unknown exception\n"
                           "  in action 3 of 4"));
  game.engine->Advance(kFrame);
  EXPECT_EQ(ran, (std::vector<int>{1, 4}));  // nothing runs twice
}

TEST(ThreadedPostTest, WhatWasAcceptedRunsWhileTheAppStopsAndNothingIsAcceptedAfter) {
  auto game = std::make_unique<test::HeadlessEngine>();
  Handle<SceneObject> object(SceneObject::Create("still here"));
  std::vector<std::string> ran;
  bool acceptedDuringStop = true;
  EXPECT_TRUE(Engine::Post([&] {
    ran.push_back(object ? object->name : "gone");
    acceptedDuringStop = Engine::Post([&] { ran.push_back("too late"); });
  }));
  EXPECT_TRUE(Engine::Post([&] { ran.push_back("second"); }));
  game.reset();  // no frame ran
  EXPECT_EQ(ran, (std::vector<std::string>{"still here", "second"}));
  EXPECT_FALSE(acceptedDuringStop);
  EXPECT_FALSE(Engine::Post([&] { ran.push_back("no engine"); }));

  game = std::make_unique<test::HeadlessEngine>();  // a new app accepts again
  EXPECT_TRUE(Engine::Post([&] { ran.push_back("new app"); }));
  game->engine->Advance(kFrame);
  EXPECT_EQ(ran.back(), "new app");
  EXPECT_EQ(ran.size(), 3u);
}

// Several threads post thousands of actions while frames run (at least 20
// frames), then keep posting while the app stops, each until its first
// refusal. Every accepted action must run exactly once, on the main thread,
// in its thread's order, and once the engine has ended nothing is accepted.
// How long the stop takes (it ends the stand-ins' threads before it closes
// the queue) is the machine's business: a thread posts for as long as it
// takes, at full speed for its first kBurst posts and then now and then (so
// a slow stop does not fill the memory), and one post accepted after the
// engine's end is the failure.
TEST(ThreadedPostTest, ThousandsOfActionsFromSeveralThreadsRunOnceInOrderWhileFramesRunAndTheAppStops) {
  constexpr int kThreads = 4;
  constexpr int kWhileFramesRun = 3000;
  constexpr int kFramesWhilePosting = 20;
  constexpr int kBurst = 100000;
  auto game = std::make_unique<test::HeadlessEngine>();
  const std::thread::id main = std::this_thread::get_id();

  std::vector<std::vector<int>> ran(kThreads);  // written by the main thread only
  std::atomic<int> offMain{0};
  std::vector<int> accepted(kThreads, 0);  // each written by its own thread
  std::atomic<bool> acceptedAfterRefusal{false}, acceptedAfterTheEnd{false};
  std::atomic<bool> stopNow{false}, engineEnded{false};
  std::atomic<int> frames{0};
  std::latch firstPartPosted(kThreads), postingDuringStop(kThreads);

  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      auto post = [&](int i) {
        return Engine::Post([&, t, i] {
          ran[size_t(t)].push_back(i);
          if (std::this_thread::get_id() != main) ++offMain;
        });
      };
      int i = 0;
      for (; i < kWhileFramesRun || frames.load() < kFramesWhilePosting; ++i)
        if (post(i)) ++accepted[size_t(t)];
      firstPartPosted.count_down();
      while (!stopNow.load()) std::this_thread::yield();
      for (int n = 0;; ++n, ++i) {
        if (n >= kBurst)
          for (int k = 0; k < 1000 && !engineEnded.load(); ++k) std::this_thread::yield();
        const bool ended = engineEnded.load();
        const bool ok = post(i);
        if (n == 0) postingDuringStop.count_down();  // the engine is still running: accepted
        if (!ok) break;
        ++accepted[size_t(t)];
        if (ended) {
          acceptedAfterTheEnd = true;
          break;
        }
      }
      // The queue stays shut once it has refused.
      if (post(i)) acceptedAfterRefusal = true;
    });
  }

  while (!firstPartPosted.try_wait()) {
    game->engine->Advance(kFrame);
    ++frames;
  }
  stopNow = true;
  postingDuringStop.wait();
  game.reset();
  engineEnded = true;
  for (auto& w : workers) w.join();

  EXPECT_GE(frames.load(), kFramesWhilePosting);
  EXPECT_EQ(offMain.load(), 0);
  EXPECT_FALSE(acceptedAfterTheEnd.load());
  EXPECT_FALSE(acceptedAfterRefusal.load());
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_GE(accepted[size_t(t)], kWhileFramesRun);
    std::vector<int> expected(size_t(accepted[size_t(t)]));
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(ran[size_t(t)], expected);
  }
}

}  // namespace

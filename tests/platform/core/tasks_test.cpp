// Lanes of background work, on threads and on the main thread: tasks one at a
// time in the order given, waiting for them, stopping, a failing task, and
// when a lane without a thread runs what it was given. The suite's name
// starts with "Threaded": CI runs it under ThreadSanitizer too.
#include "platform/tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "support/case_name.h"

namespace wz {
namespace {

struct Kind {
  const char* name;
  bool threads;
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class ThreadedTaskLaneTest : public ::testing::TestWithParam<Kind> {
 protected:
  std::unique_ptr<Executor> executor =
      GetParam().threads ? MakeThreadExecutor() : MakeInlineExecutor();
  std::mutex mutex;
  std::vector<std::string> ran;
  void Ran(const std::string& what) {
    std::lock_guard lock(mutex);
    ran.push_back(what);
  }
  std::vector<std::string> Ran() {
    std::lock_guard lock(mutex);
    return ran;
  }
};

TEST_P(ThreadedTaskLaneTest, TasksRunOneAtATimeInTheOrderGivenAndWhatATaskGivesComesAfter) {
  EXPECT_EQ(executor->threads(), GetParam().threads);
  auto lane = executor->NewLane("test");
  TaskLane* l = lane.get();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(lane->Run([this, l, i] {
      EXPECT_TRUE(l->OnLane());
      Ran("task " + std::to_string(i));
      if (i == 0) l->Run([this] { Ran("given by task 0"); });
    }));
  EXPECT_FALSE(lane->OnLane());
  lane->WaitIdle();
  EXPECT_EQ(Ran(), (std::vector<std::string>{"task 0", "task 1", "task 2", "given by task 0"}));
  EXPECT_TRUE(lane->WaitIdle(std::chrono::milliseconds(100)));
}

TEST_P(ThreadedTaskLaneTest, AFailingTaskIsLoggedWithItsLaneAndTheNextOneRuns) {
  log::Capture log;
  auto lane = executor->NewLane("sound decoding");
  lane->Run([] { throw std::runtime_error("a broken file"); });
  lane->Run([this] { Ran("after"); });
  lane->WaitIdle();
  EXPECT_EQ(Ran(), std::vector<std::string>{"after"});
  EXPECT_TRUE(log.Contains(log::Level::Error, "Exception on the sound decoding thread: a broken file"));
}

TEST_P(ThreadedTaskLaneTest, StopDropsWhatWaitsAndRefusesMore) {
  auto lane = executor->NewLane("test");
  TaskLane* l = lane.get();
  std::atomic<bool> running{false};
  // On a thread the first task holds the lane until the lane refuses work,
  // so the next one is still waiting when Stop comes.
  if (GetParam().threads) {
    lane->Run([&] {
      running = true;
      while (l->Run([] {})) std::this_thread::yield();
    });
    while (!running) std::this_thread::yield();
  }
  lane->Run([this] { Ran("dropped"); });
  lane->Stop();
  EXPECT_FALSE(lane->Run([this] { Ran("too late"); }));
  lane->WaitIdle();
  EXPECT_TRUE(Ran().empty());
}

INSTANTIATE_TEST_SUITE_P(Executors, ThreadedTaskLaneTest,
                         ::testing::Values(Kind{"threads", true}, Kind{"main thread", false}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

// Without threads nothing runs behind the caller's back: a lane's tasks run
// when it is waited for or when the host drains its executor at a frame's
// start, every lane in the order they were made, on the main thread.
TEST(ThreadedTaskLaneWithoutThreads, TasksRunOnlyWhenWaitedForOrDrainedAndOnTheMainThread) {
  auto executor = MakeInlineExecutor();
  auto first = executor->NewLane("first");
  auto second = executor->NewLane("second");
  std::vector<std::string> ran;
  const std::thread::id main = std::this_thread::get_id();
  second->Run([&] { ran.push_back("second"); });
  first->Run([&] {
    ran.push_back(std::this_thread::get_id() == main ? "first, on the main thread" : "first, elsewhere");
  });
  EXPECT_TRUE(ran.empty());
  executor->RunReady();
  EXPECT_EQ(ran, (std::vector<std::string>{"first, on the main thread", "second"}));
  // A task that waits for its own lane goes on: what comes after it waits its turn.
  TaskLane* l = first.get();
  first->Run([&] {
    l->Run([&] { ran.push_back("after the waiter"); });
    l->WaitIdle();
    ran.push_back("waiter");
  });
  first->WaitIdle();
  EXPECT_EQ(ran.back(), "after the waiter");
  EXPECT_EQ(ran[ran.size() - 2], "waiter");
  // An ended lane is no longer drained.
  second->Run([&] { ran.push_back("never"); });
  second.reset();
  executor->RunReady();
  EXPECT_NE(ran.back(), "never");
}

}  // namespace
}  // namespace wz

// The stand-ins' requests: answered in the order asked once due, each one
// answered even when its work fails. The suite's name starts with
// "Threaded": the work runs on a thread of its own, so CI runs it under
// ThreadSanitizer too.
#include "platform/local/request_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "platform/log.h"

namespace wz::local {
namespace {

using Heard = std::vector<std::string>;

// heard needs no lock: the work on the queue's thread only builds answers, and the answers
// themselves run on the test's thread, through Answer.
class ThreadedRequestQueueTest : public ::testing::Test {
 protected:
  RequestQueue::Answer Say(std::string what) {
    return [this, what] { heard.push_back(what); };
  }
  void Answer(std::vector<RequestQueue::Due> due) {
    for (auto& d : due) d.answer();
  }
  Heard heard;
  log::Capture log;
};

TEST_F(ThreadedRequestQueueTest, EveryRequestIsAnsweredInOrderAndWorkThatFailsGetsItsFailureAnswer) {
  RequestQueue requests("test");
  requests.Submit(
      1.0, [this] { return Say("first"); }, Say("first failed"));
  // The exception must not leave the queue's thread. It costs one log line, and the request still
  // gets its failure answer in its turn.
  requests.Submit(
      1.0, []() -> RequestQueue::Answer { throw std::runtime_error("a damaged file"); },
      Say("second failed"));
  // Work that returns an empty answer counts as failed too, but logs nothing, so the log count at
  // the end stays at 1. The last argument is the owner's mark.
  requests.Submit(
      2.0, [] { return RequestQueue::Answer(); }, Say("third failed"), true);
  requests.Submit(
      2.0, [this] { return Say("fourth"); }, Say("fourth failed"));
  EXPECT_TRUE(requests.TakeDue(0.5, true).empty()) << "none is due yet";
  EXPECT_EQ(requests.waiting(), 4u);
  Answer(requests.TakeDue(1.0, true));
  EXPECT_EQ(heard, (Heard{"first", "second failed"}));
  std::vector<RequestQueue::Due> later = requests.TakeDue(2.0, true);
  ASSERT_EQ(later.size(), 2u);
  EXPECT_TRUE(later[0].own) << "the owner's mark comes back with the answer";
  EXPECT_FALSE(later[1].own);
  Answer(std::move(later));
  EXPECT_EQ(heard, (Heard{"first", "second failed", "third failed", "fourth"}));
  EXPECT_EQ(requests.waiting(), 0u);
  EXPECT_EQ(log.Count("Exception on the test thread: a damaged file"), 1u);
}

TEST_F(ThreadedRequestQueueTest, WorkStillRunningHoldsBackTheAnswersAfterItUnlessItIsWaitedFor) {
  RequestQueue requests("test");
  // The first request's work blocks on this promise, so it is certainly unfinished at the first
  // TakeDue. set_value must come before the TakeDue that waits, or that call would never return.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  requests.Submit(
      1.0,
      [this, released] {
        released.wait();
        return Say("slow");
      },
      Say("slow failed"));
  // This work can finish at once, yet its answer must not overtake the slow one asked before it.
  requests.Submit(
      1.0, [this] { return Say("quick"); }, Say("quick failed"));
  EXPECT_TRUE(requests.TakeDue(1.0, false).empty()) << "a window's frame does not wait for the files";
  release.set_value();
  Answer(requests.TakeDue(1.0, true));
  EXPECT_EQ(heard, (Heard{"slow", "quick"}));
}

}  // namespace
}  // namespace wz::local

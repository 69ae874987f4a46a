/*
 * Drives the static event bus, which runs handlers by event name, inside Emit and in the order
 * they were registered. A handler is known by an object and a member function, or by a pointer and
 * a text when it is a lambda, and the same pair removes it again. Data sent with an event is kept
 * under its name for later reads. The tests collect what ran in one list and compare it with the
 * expected order; as the bus is shared by the whole process, the fixture resets it around each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/event_bus.h"

using wz::EventBus;

namespace {

// Its two operations leave different marks, so two registrations of one object can be told apart.
struct Recorder {
  std::vector<std::string>* out;
  std::string tag;
  void Hit() { out->push_back(tag); }
  void Other() { out->push_back(tag + "-other"); }
};

class EventBusTest : public ::testing::Test {
 protected:
  void SetUp() override { EventBus::Reset(); }
  // Handlers point at locals of the finished test, so none may stay registered.
  void TearDown() override { EventBus::Reset(); }
  std::vector<std::string> calls;
};

TEST_F(EventBusTest, HandlersRunInRegistrationOrderBeforeEmitReturns) {
  Recorder a{&calls, "a"}, b{&calls, "b"};
  EventBus::Listen("E", &a, &Recorder::Hit);
  EventBus::Listen("E", &b, &Recorder::Hit);
  EventBus::Listen("E", &a, &Recorder::Other);
  EventBus::Emit("E");
  // The second registration of a comes after b: order follows registration and is not grouped by
  // object.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a-other"}));
  EventBus::Emit("nobody listens");  // no list: nothing happens
}

TEST_F(EventBusTest, StopListeningRemovesOnlyThatObjectAndOperation) {
  Recorder a{&calls, "a"}, b{&calls, "b"};
  EventBus::Listen("E", &a, &Recorder::Hit);
  EventBus::Listen("E", &a, &Recorder::Other);
  EventBus::Listen("E", &b, &Recorder::Hit);
  EventBus::StopListening("E", &a, &Recorder::Hit);
  EventBus::StopListening("E", &b, &Recorder::Other);   // not registered: nothing
  EventBus::StopListening("unknown", &b, &Recorder::Hit);  // no list: nothing
  EventBus::Emit("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"a-other", "b"}));
}

TEST_F(EventBusTest, DataStaysReadableUntilReplaced) {
  EXPECT_EQ(EventBus::ReadInt("ANIMAL_SELECTED"), 0);
  EXPECT_EQ(EventBus::ReadText("ANIMAL_SELECTED"), "");
  int seen = -1;
  // The handler reads the value while the emission runs, so the bus must store the data before it
  // calls anyone.
  EventBus::Listen("ANIMAL_SELECTED", {&seen, "read"}, [&] { seen = EventBus::ReadInt("ANIMAL_SELECTED"); });
  EventBus::Emit("ANIMAL_SELECTED", 3);
  EXPECT_EQ(seen, 3);
  EventBus::Emit("ANIMAL_SELECTED");  // without data: the last data stays
  EXPECT_EQ(EventBus::ReadInt("ANIMAL_SELECTED"), 3);
  EXPECT_EQ(EventBus::ReadText("ANIMAL_SELECTED"), "");  // not a text
  EventBus::Emit("SHOW_TOAST", std::string("hello"));
  EXPECT_EQ(EventBus::ReadText("SHOW_TOAST"), "hello");
  // Reading data as the wrong type gives that type's default, just as before any emission.
  EXPECT_EQ(EventBus::ReadInt("SHOW_TOAST"), 0);
}

TEST_F(EventBusTest, AHandlerMayEmitAndTheInnerEmissionRunsInside) {
  EventBus::Listen("outer", {&calls, "o1"}, [&] {
    calls.push_back("outer-1");
    EventBus::Emit("inner");
    calls.push_back("outer-1 done");
  });
  EventBus::Listen("outer", {&calls, "o2"}, [&] { calls.push_back("outer-2"); });
  EventBus::Listen("inner", {&calls, "i"}, [&] { calls.push_back("inner"); });
  EventBus::Emit("outer");
  EXPECT_EQ(calls, (std::vector<std::string>{"outer-1", "inner", "outer-1 done", "outer-2"}));
}

TEST_F(EventBusTest, RemovingDuringEmissionIsSafe) {
  // The first handler removes itself and the third; the second still runs,
  // the removed third does not, and a handler added meanwhile waits for the next emission.
  EventBus::Key k1{&calls, "1"}, k3{&calls, "3"};
  // The lambda still uses its captures after removing itself, so the bus must keep a running
  // handler alive until it returns.
  EventBus::Listen("E", k1, [&] {
    calls.push_back("1");
    EventBus::StopListening("E", k1);
    EventBus::StopListening("E", k3);
    EventBus::Listen("E", {&calls, "4"}, [&] { calls.push_back("4"); });
  });
  EventBus::Listen("E", {&calls, "2"}, [&] { calls.push_back("2"); });
  EventBus::Listen("E", k3, [&] { calls.push_back("3"); });
  EventBus::Emit("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"1", "2"}));
  calls.clear();
  EventBus::Emit("E");
  // The first handler is gone, so no further "4" is added, and the one added earlier runs after
  // "2".
  EXPECT_EQ(calls, (std::vector<std::string>{"2", "4"}));
}

}  // namespace

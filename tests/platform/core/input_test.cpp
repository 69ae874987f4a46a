/*
 * Checks how queued input becomes the state a frame reads. Events enter through Push or through
 * calls such as KeyDown and wait there; BeginFrame empties the queue, updates the state and
 * returns the events, so the getters are read after it. The key and pointer tables run several
 * frames on one Input, because held state must carry over while presses and releases last a single
 * frame.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace wz {
namespace {

using T = InputEvent::Type;

// The middle field is the screen position, left at zero because a key event has none.
InputEvent Down(Key k) { return {T::KeyDown, {}, k}; }
InputEvent Up(Key k) { return {T::KeyUp, {}, k}; }

struct KeyFrame {
  std::vector<InputEvent> events;
  bool held, down, up;  // for Space after this frame's BeginFrame
};
struct KeyCase {
  const char* name;
  std::vector<KeyFrame> frames;
};

// Held is the state at the end of the frame; down and up tell what happened during it. A tap
// within one frame thus reads as not held, yet both down and up, and a held key released and
// pressed again reads true for all three.
TEST(InputTest, KeyStatePerFrame) {
  const Key S = Key::Space;
  const std::vector<KeyCase> cases = {
      {"press, hold, release",
       {{{Down(S)}, true, true, false},
        {{}, true, false, false},
        {{Up(S)}, false, false, true},
        {{}, false, false, false}}},
      {"tap within one frame",
       {{{Down(S), Up(S)}, false, true, true}, {{}, false, false, false}}},
      {"repeated press is not a new press",
       {{{Down(S)}, true, true, false}, {{Down(S)}, true, false, false}}},
      {"release without press is ignored", {{{Up(S)}, false, false, false}}},
      {"release and press again in one frame",
       {{{Down(S)}, true, true, false}, {{Up(S), Down(S)}, true, true, true}}},
      {"other keys leave it alone",
       {{{Down(Key::Escape), Down(Key::P)}, false, false, false},
        {{Up(Key::Escape)}, false, false, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Input for each case, so no key stays held from the case before.
    Input input;
    for (size_t f = 0; f < c.frames.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      for (const auto& e : c.frames[f].events) input.Push(e);
      auto drained = input.BeginFrame();
      // Events that change nothing, such as a repeated press or a stray release, are still handed
      // back.
      EXPECT_EQ(drained.size(), c.frames[f].events.size());
      EXPECT_EQ(input.GetKey(S), c.frames[f].held);
      EXPECT_EQ(input.GetKeyDown(S), c.frames[f].down);
      EXPECT_EQ(input.GetKeyUp(S), c.frames[f].up);
    }
  }
}

TEST(InputTest, KeysAreIndependent) {
  Input input;
  input.KeyDown(Key::Left);
  input.KeyDown(Key::Right);
  input.KeyUp(Key::Left);
  input.BeginFrame();
  EXPECT_FALSE(input.GetKey(Key::Left));
  EXPECT_TRUE(input.GetKeyUp(Key::Left));
  EXPECT_TRUE(input.GetKey(Key::Right));
  EXPECT_TRUE(input.GetKeyDown(Key::Right));
  EXPECT_FALSE(input.GetKeyUp(Key::Right));
  EXPECT_FALSE(input.GetKey(Key::Down));
}

// The position follows every event of the pointer, pressed or not, and the last one in a frame
// wins: moves to 30, 40 and then 50, 60 leave 50, 60. A release also sets the position.
TEST(InputTest, PointerStatePerFrame) {
  struct Frame {
    std::vector<InputEvent> events;
    Vec2 position;
    bool held;
  };
  const std::vector<Frame> frames = {
      {{{T::PointerMove, {5, 6}}}, {5, 6}, false},  // hovering mouse
      {{{T::PointerDown, {10, 20}}}, {10, 20}, true},
      {{}, {10, 20}, true},
      {{{T::PointerMove, {30, 40}}, {T::PointerMove, {50, 60}}}, {50, 60}, true},
      {{{T::PointerUp, {70, 80}}}, {70, 80}, false},
      {{{T::PointerDown, {1, 2}}, {T::PointerUp, {3, 4}}}, {3, 4}, false},
  };
  Input input;
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    for (const auto& e : frames[f].events) input.Push(e);
    input.BeginFrame();
    EXPECT_EQ(input.pointerPosition(), frames[f].position);
    EXPECT_EQ(input.pointerHeld(), frames[f].held);
  }
}

// The second argument numbers the pointer. Pointer 1 presses, moves, scrolls and lifts, and
// neither the position nor the held state of the first may change.
TEST(InputTest, ThePointerStateFollowsTheFirstPointerOnly) {
  Input input;
  input.PointerDown({10, 20});
  input.PointerDown({300, 400}, 1);
  input.PointerMove({310, 410}, 1);
  input.Wheel({50, 60}, 1);
  input.BeginFrame();
  EXPECT_EQ(input.pointerPosition(), Vec2(10, 20));
  EXPECT_TRUE(input.pointerHeld());
  input.PointerUp({300, 400}, 1);
  input.BeginFrame();
  EXPECT_TRUE(input.pointerHeld());
}

TEST(InputTest, BeginFrameReturnsEventsInOrderAndEmptiesTheQueue) {
  Input input;
  input.PointerDown({1, 1});
  input.KeyDown(Key::P);
  input.PointerMove({2, 2});
  input.PointerUp({3, 3});
  auto events = input.BeginFrame();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, T::PointerDown);
  EXPECT_EQ(events[1].type, T::KeyDown);
  EXPECT_EQ(events[1].key, Key::P);
  EXPECT_EQ(events[2].type, T::PointerMove);
  EXPECT_EQ(events[2].screen, Vec2(2, 2));
  EXPECT_EQ(events[3].type, T::PointerUp);
  // Nothing was pushed since, so a second call must not return the same events again.
  EXPECT_TRUE(input.BeginFrame().empty());
}

}  // namespace
}  // namespace wz

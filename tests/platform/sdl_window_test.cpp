/*
 * Runs a real window on SDL's dummy video driver, so no display is needed, and checks what its
 * event handling leaves in the input. The mapping test passes hand-built SDL events to HandleEvent
 * and compares what BeginFrame returns with a table. The polling test goes through SDL's own queue
 * instead. The 540 x 960 size of the fixture's window matters, as the expected finger positions
 * are worked out from it.
 */
#include "platform/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace wz {
namespace {

using T = InputEvent::Type;

class SdlWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come before the video subsystem starts, since SDL picks its driver then; the last
    // argument replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

  // HandleEvent has to return true even for events that are ignored: the result tells whether to
  // go on, not whether the event was used.
  std::vector<InputEvent> Feed(std::vector<SDL_Event> events) {
    for (auto& e : events) EXPECT_TRUE(window.HandleEvent(e, input));
    return input.BeginFrame();
  }

  // Built anew for each test, after SetUpTestSuite has started SDL's video.
  SdlWindow window{540, 960};
  Input input;
};

// SDL_Event is a union, so the type decides whether the motion or the button part is filled;
// `button` has no effect on a motion event.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
  }
  return e;
}

// Positions are fractions of the window, not pixels: (0.5, 0.25) on 540 x 960 is expected as (270,
// 240). The touch device is the same throughout, so only `id` tells fingers apart.
SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 7;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.repeat = repeat;
  return e;
}

TEST_F(SdlWindowTest, OpensTheWindowAtTheAskedSize) {
  ASSERT_NE(window.sdl(), nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(window.sdl(), &w, &h);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  EXPECT_STREQ(SDL_GetWindowTitle(window.sdl()), "Wobble Zoo");
}

TEST_F(SdlWindowTest, EventsBecomePointerAndKeyEvents) {
  struct Expected {
    T type;
    Vec2 screen;
    // Compared for key events only; pointer rows leave the default.
    Key key = Key::Escape;
  };
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Expected> expected;
  };
  const std::vector<Case> cases = {
      {"left button press, drag, release",
       {Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), Mouse(SDL_MOUSEMOTION, 30, 40),
        Mouse(SDL_MOUSEBUTTONUP, 50, 60)},
       {{T::PointerDown, {10, 20}}, {T::PointerMove, {30, 40}}, {T::PointerUp, {50, 60}}}},
      {"hover moves the pointer too", {Mouse(SDL_MOUSEMOTION, 5, 6)}, {{T::PointerMove, {5, 6}}}},
      {"other buttons are ignored",
       {Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT), Mouse(SDL_MOUSEBUTTONUP, 1, 1, SDL_BUTTON_MIDDLE)},
       {}},
      {"mouse copies of touches are ignored",
       {Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
        Mouse(SDL_MOUSEMOTION, 2, 2, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
        Mouse(SDL_MOUSEBUTTONUP, 3, 3, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
       {}},
      {"a finger in window fractions becomes pixels",
       {Finger(SDL_FINGERDOWN, 0.5f, 0.25f), Finger(SDL_FINGERMOTION, 0.25f, 0.5f),
        Finger(SDL_FINGERUP, 1, 1)},
       {{T::PointerDown, {270, 240}}, {T::PointerMove, {135, 480}}, {T::PointerUp, {540, 960}}}},
      {"a second finger is ignored",
       {Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 1), Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 2),
        Finger(SDL_FINGERMOTION, 0.2f, 0.2f, 2), Finger(SDL_FINGERUP, 0.1f, 0.1f, 2),
        Finger(SDL_FINGERUP, 0.5f, 0.5f, 1)},
       {{T::PointerDown, {270, 480}}, {T::PointerUp, {270, 480}}}},
      {"game keys, repeats ignored",
       {KeyEvent(SDL_KEYDOWN, SDLK_SPACE), KeyEvent(SDL_KEYDOWN, SDLK_SPACE, 1),
        KeyEvent(SDL_KEYUP, SDLK_SPACE), KeyEvent(SDL_KEYDOWN, SDLK_DOWN),
        KeyEvent(SDL_KEYDOWN, SDLK_LEFT), KeyEvent(SDL_KEYDOWN, SDLK_RIGHT),
        KeyEvent(SDL_KEYDOWN, SDLK_p), KeyEvent(SDL_KEYDOWN, SDLK_a)},
       {{T::KeyDown, {}, Key::Space},
        {T::KeyUp, {}, Key::Space},
        {T::KeyDown, {}, Key::Down},
        {T::KeyDown, {}, Key::Left},
        {T::KeyDown, {}, Key::Right},
        {T::KeyDown, {}, Key::P}}},
      {"Escape and the phone's Back are both Escape",
       {KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE), KeyEvent(SDL_KEYUP, SDLK_AC_BACK)},
       {{T::KeyDown, {}, Key::Escape}, {T::KeyUp, {}, Key::Escape}}},
  };
  // All cases share one window and input, so the finger sequences end with every finger lifted and
  // none starts with one still down.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Feed(c.events);
    // Stops the test on a mismatch, before the loop could index past the end of the expected list.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("event " + std::to_string(i));
      EXPECT_EQ(got[i].type, c.expected[i].type);
      EXPECT_EQ(got[i].screen, c.expected[i].screen);
      if (c.expected[i].type == T::KeyDown || c.expected[i].type == T::KeyUp) {
        EXPECT_EQ(got[i].key, c.expected[i].key);
      }
    }
  }
}

TEST_F(SdlWindowTest, PollEventsDrainsSdlAndStopsOnQuit) {
  // SDL's queue outlives a single test and opening a window can fill it, so it is emptied first.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event key = KeyEvent(SDL_KEYDOWN, SDLK_SPACE);
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EXPECT_TRUE(window.PollEvents(input));
  // Also takes the first key out of the input, so the later count covers the second poll alone.
  EXPECT_EQ(input.BeginFrame().size(), 1u);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  // SDL_PushEvent copies the event, so the same `key` can be queued again.
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EXPECT_FALSE(window.PollEvents(input));
  EXPECT_EQ(input.BeginFrame().size(), 1u);  // events after the quit still arrive
}

}  // namespace
}  // namespace wz

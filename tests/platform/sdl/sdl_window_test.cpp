/*
 * Drives an SdlWindow under SDL's dummy video driver and checks what it makes of SDL events. Small
 * builders fill raw SDL_Event values, which go either straight to HandleEvent through Feed or onto
 * SDL's queue for PollEvents; the translated events are then taken from Input::BeginFrame. The
 * restore tests open windows one after another on a shared state file, so a window's end of life
 * has to come before the next one opens. The loop test instead runs a whole engine and counts how
 * often its close handler is asked.
 */
#include "platform/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/fake_renderer.h"
#include "platform/app.h"
#include "support/temp_dir.h"
#include "support/window_engine.h"

namespace wz {
namespace {

using T = InputEvent::Type;

class SdlWindowTest : public ::testing::Test {
 protected:
  // SDL reads SDL_VIDEODRIVER when the video subsystem starts, so the variable has to be set
  // before SDL_InitSubSystem. With the dummy driver the tests need no display.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

  // Bypasses SDL's queue, so stray events from opening a window cannot mix with the given ones.
  // HandleEvent has to return true even for events it ignores; a quit request therefore cannot go
  // through here. BeginFrame hands over what was collected and leaves the next call to start
  // empty.
  std::vector<InputEvent> Feed(std::vector<SDL_Event> events) {
    for (auto& e : events) EXPECT_TRUE(window.HandleEvent(e, input));
    return input.BeginFrame();
  }

  // The expected pixel values below are worked out from this size. GoogleTest builds a new fixture
  // for each test, so pointer and full-screen state do not carry over between tests.
  SdlWindow window{540, 960};
  Input input;
};

// SDL_Event is a union, and motion and button events lay out their fields differently, so the type
// decides which member is filled. For a motion event the button argument is unused. Passing
// SDL_TOUCH_MOUSEID as which marks the event as one SDL made from a touch.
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

// x and y are fractions of the window from 0 to 1, as SDL reports touches, not pixels. The touchId
// only has to differ from SDL_MOUSE_TOUCHID, which would mark the touch as made from the mouse.
SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 7;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat = 0, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.type = type;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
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
  // key has a default so that pointer rows can leave it out; it is compared only for KeyDown and
  // KeyUp.
  struct Expected {
    T type;
    Vec2 screen;
    Key key = Key::Escape;
  };
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Expected> expected;
  };
  // The cases run in order on one window and one Input, so a case that presses a button or finger
  // also lifts it; a pointer left down would make the next case's presses look like a second
  // pointer. Finger positions scale by the window size: (0.5, 0.25) becomes 0.5 * 540 = 270 and
  // 0.25 * 960 = 240. When two pointers overlap, the first one down owns the gesture until it is
  // lifted.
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
      {"a finger while the mouse is pressed is not a second pointer",
       {Mouse(SDL_MOUSEBUTTONDOWN, 10, 10), Finger(SDL_FINGERDOWN, 0.5f, 0.5f),
        Finger(SDL_FINGERMOTION, 0.6f, 0.6f), Finger(SDL_FINGERUP, 0.6f, 0.6f),
        Mouse(SDL_MOUSEBUTTONUP, 12, 12)},
       {{T::PointerDown, {10, 10}}, {T::PointerUp, {12, 12}}}},
      {"the mouse while a finger is down is not a second pointer",
       {Finger(SDL_FINGERDOWN, 0.5f, 0.5f), Mouse(SDL_MOUSEBUTTONDOWN, 10, 10),
        Mouse(SDL_MOUSEMOTION, 20, 20), Mouse(SDL_MOUSEBUTTONUP, 20, 20),
        Finger(SDL_FINGERUP, 0.25f, 0.5f)},
       {{T::PointerDown, {270, 480}}, {T::PointerUp, {135, 480}}}},
      {"touches SDL makes from the mouse are ignored",
       {[] {
          // Finger sets an ordinary touch device, so the id is replaced afterwards. Counting such
          // a touch as well as its mouse event would report one press twice.
          SDL_Event e = Finger(SDL_FINGERDOWN, 0.5f, 0.5f);
          e.tfinger.touchId = SDL_MOUSE_TOUCHID;
          return e;
        }()},
       {}},
      {"full-screen keys are not game keys",
       {KeyEvent(SDL_KEYDOWN, SDLK_RETURN), KeyEvent(SDL_KEYUP, SDLK_RETURN)},
       {}},
      {"Escape and the phone's Back are both Escape",
       {KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE), KeyEvent(SDL_KEYUP, SDLK_AC_BACK)},
       {{T::KeyDown, {}, Key::Escape}, {T::KeyUp, {}, Key::Escape}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Feed(c.events);
    // Has to be an ASSERT: the loop below indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("event " + std::to_string(i));
      EXPECT_EQ(got[i].type, c.expected[i].type);
      // Compared for key events too, which must leave the position at its default.
      EXPECT_EQ(got[i].screen, c.expected[i].screen);
      if (c.expected[i].type == T::KeyDown || c.expected[i].type == T::KeyUp) {
        EXPECT_EQ(got[i].key, c.expected[i].key);
      }
    }
  }
}

TEST_F(SdlWindowTest, HighDpiOutputsMapWindowPointsToTheirPixels) {
  // A display with two pixels per window point: the renderer draws 1080 x 1920.
  testing_support::FakeRenderer output(1080, 1920);
  // The output is twice the window in both directions, so mouse point (10, 20) lands on pixel (20,
  // 40) and (539, 959) on (1078, 1918). Fingers scale by the output's size directly: 0.5 * 1080 =
  // 540 and 0.25 * 1920 = 480.
  window.SetOutput(&output);
  auto got = Feed({Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), Mouse(SDL_MOUSEMOTION, 270, 480),
                   Mouse(SDL_MOUSEBUTTONUP, 539, 959), Finger(SDL_FINGERDOWN, 0.5f, 0.25f),
                   Finger(SDL_FINGERUP, 1, 1)});
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].screen, Vec2(20, 40));
  EXPECT_EQ(got[1].screen, Vec2(540, 960));
  EXPECT_EQ(got[2].screen, Vec2(1078, 1918));
  EXPECT_EQ(got[3].screen, Vec2(540, 480));
  EXPECT_EQ(got[4].screen, Vec2(1080, 1920));
  // output is a local and dies before the fixture's window, so the window must let go of it first.
  window.SetOutput(nullptr);
}

TEST_F(SdlWindowTest, F11OrAltEnterSwitchesFullScreenAndBack) {
  ASSERT_FALSE(window.fullscreen());
  // fullscreen is the state expected after the key has been handled. The steps build on each
  // other: a fresh F11 press toggles, while its release, its repeat and Enter without Alt leave
  // the state alone. The last step returns to a window, which the size check at the end relies on.
  struct Step {
    SDL_Event key;
    bool fullscreen;
  } steps[] = {
      {KeyEvent(SDL_KEYDOWN, SDLK_F11), true},
      {KeyEvent(SDL_KEYUP, SDLK_F11), true},
      {KeyEvent(SDL_KEYDOWN, SDLK_F11, /*repeat=*/1), true},
      {KeyEvent(SDL_KEYDOWN, SDLK_F11), false},
      {KeyEvent(SDL_KEYDOWN, SDLK_RETURN), false},
      {KeyEvent(SDL_KEYDOWN, SDLK_RETURN, 0, KMOD_LALT), true},
      {KeyEvent(SDL_KEYDOWN, SDLK_KP_ENTER, 0, KMOD_RALT), false},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(window.HandleEvent(steps[i].key, input));
    EXPECT_EQ(window.fullscreen(), steps[i].fullscreen);
    EXPECT_EQ(window.state().fullscreen, steps[i].fullscreen);
  }
  // The switching keys are used up by the window, and plain Enter is no game key, so the game sees
  // none of them.
  EXPECT_TRUE(input.BeginFrame().empty());
  // Back in a window, at the size it had.
  int w = 0, h = 0;
  SDL_GetWindowSize(window.sdl(), &w, &h);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
}

// Reopening the game brings the window back as the player left it.
class WindowStateRestoreTest : public SdlWindowTest {
 protected:
  // Gives the same path throughout a test, so a window opened later reads what an earlier one
  // saved.
  SdlWindow::Options Options() {
    SdlWindow::Options o;
    o.stateFile = dir.path() + "/window.json";
    return o;
  }
  // Only queues the report; the window learns of the move at its next PollEvents. The position is
  // read back from SDL, so the window must already have been moved.
  static void Moved(SDL_Window* w) {
    // The window manager's report of a move.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MOVED;
    e.window.windowID = SDL_GetWindowID(w);
    SDL_GetWindowPosition(w, &e.window.data1, &e.window.data2);
    SDL_PushEvent(&e);
  }
  static void MoveTo(SDL_Window* w, int x, int y) {
    SDL_SetWindowPosition(w, x, y);
    Moved(w);
  }
  test::TempDir dir;
};

TEST_F(WindowStateRestoreTest, SizePlaceAndFullScreenComeBackAfterARestart) {
  {
    // The scopes stand for separate runs of the game: the window is destroyed, with its state
    // saved, before the next one opens on the same file.
    SdlWindow first(Options());
    ASSERT_NE(first.sdl(), nullptr);
    SDL_SetWindowSize(first.sdl(), 400, 700);
    EXPECT_TRUE(first.PollEvents(input));
    SDL_SetWindowPosition(first.sdl(), 50, 60);
    Moved(first.sdl());
    EXPECT_TRUE(first.PollEvents(input));
  }
  {
    SdlWindow second(Options());
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(second.sdl(), &x, &y);
    SDL_GetWindowSize(second.sdl(), &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 700);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    EXPECT_FALSE(second.fullscreen());
    // This window closes while in full screen, so the file must keep both the full-screen flag and
    // the 400 x 700 windowed size.
    second.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_F11), input);
    ASSERT_TRUE(second.fullscreen());
  }
  {
    SdlWindow third(Options());
    EXPECT_TRUE(third.fullscreen());
    // Leaving full screen finds the window's own size again.
    third.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_F11), input);
    int w = 0, h = 0;
    SDL_GetWindowSize(third.sdl(), &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 700);
  }
}

TEST_F(WindowStateRestoreTest, AFrameAddedByTheWindowManagerDoesNotCreepOnEveryStart) {
  WindowState saved;
  saved.rect = {50, 60, 400, 700};
  ASSERT_TRUE(saved.Save(Options().stateFile));
  {
    SdlWindow w(Options());
    // The window manager puts the frame at 50, 60: the inside lands below its title bar.
    MoveTo(w.sdl(), 51, 80);
    EXPECT_TRUE(w.PollEvents(input));
    EXPECT_EQ(w.state().rect, (DesktopRect{50, 60, 400, 700}));
    // Further polls put some time between the opening and the drag, so that the next move counts
    // as the player's and not as the first placement.
    for (int i = 0; i < 40; ++i) w.PollEvents(input);
    // The player drags it later: the same frame is allowed for.
    MoveTo(w.sdl(), 121, 150);
    EXPECT_TRUE(w.PollEvents(input));
    EXPECT_EQ(w.state().rect, (DesktopRect{120, 130, 400, 700}));
  }
  auto back = WindowState::Load(Options().stateFile);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rect, (DesktopRect{120, 130, 400, 700}));
}

TEST_F(WindowStateRestoreTest, ADamagedOrLostStateOpensCentredOnTheDisplay) {
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  // The first text does not parse; the second is valid JSON but places the window far off the
  // display. Both must fall back to the default placement.
  for (const char* text : {"{not json", "{\"x\": -20000, \"y\": -20000, \"width\": 400, \"height\": 700}"}) {
    SCOPED_TRACE(text);
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the window reads it. It also replaces what the previous round's window saved.
    std::ofstream(Options().stateFile) << text;
    SdlWindow w(Options());
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(w.sdl(), &x, &y);
    SDL_GetWindowSize(w.sdl(), &width, &height);
    // The default portrait window, small enough for the display, in its middle.
    EXPECT_LE(height, usable.h);
    // The tolerance allows for rounding to whole pixels when the window is shrunk to fit.
    EXPECT_NEAR(float(width) / float(height), 540.f / 960.f, 0.01f);
    EXPECT_EQ(x, usable.x + (usable.w - width) / 2);
    EXPECT_EQ(y, usable.y + (usable.h - height) / 2);
  }
}

// windowID stays 0, since these events are handed directly to the window under test.
SDL_Event WindowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

SDL_Event AppEvent(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

TEST_F(SdlWindowTest, MinimisingTheBackgroundAndFocusBecomePauseAndFocusEvents) {
  auto got = Feed({WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESTORED),
                   WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
                   AppEvent(SDL_APP_WILLENTERBACKGROUND), AppEvent(SDL_APP_DIDENTERFOREGROUND),
                   WindowEvent(SDL_WINDOWEVENT_MOVED), WindowEvent(SDL_WINDOWEVENT_ENTER)});
  // Minimising and going to the background give the same Paused event, and both ways back give
  // Resumed. The move and the mouse entering the window add nothing to the list.
  std::vector<T> types;
  for (auto& e : got) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<T>{T::Paused, T::Resumed, T::FocusLost, T::FocusGained, T::Paused, T::Resumed}));
}

TEST_F(SdlWindowTest, PollEventsDrainsSdlAndStopsOnQuit) {
  // Opening windows can leave events in SDL's queue; they are dropped so that the counts below
  // cover only what is pushed here.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event key = KeyEvent(SDL_KEYDOWN, SDLK_SPACE);
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EXPECT_TRUE(window.PollEvents(input));
  EXPECT_EQ(input.BeginFrame().size(), 1u);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  // SDL_PushEvent copies the event, so key can be queued again. It goes in behind the quit to show
  // that PollEvents empties the queue before returning false.
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EXPECT_FALSE(window.PollEvents(input));
  EXPECT_EQ(input.BeginFrame().size(), 1u);  // events after the quit still arrive
}

TEST_F(SdlWindowTest, ClosingTheWindowIsACloseRequestAndTheLoopGoesOn) {
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(window.sdl());
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  // True means keep running: closing the window is passed on as an event to answer, unlike
  // SDL_QUIT, which makes PollEvents return false.
  EXPECT_TRUE(window.PollEvents(input));
  auto events = input.BeginFrame();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, T::WindowClose);
}

// The one window open now (the engine's).
Uint32 OpenWindowId() {
  Uint32 found = 0;
  // SDL counts window ids up from 1, and windows of earlier tests have used some of them, so the
  // search takes the first id still in use. The result is 0, no valid id, if no window is open.
  for (Uint32 id = 1; id < 100000 && !found; ++id)
    if (SDL_GetWindowFromID(id)) found = id;
  return found;
}

struct RunCase {
  const char* name;
  int closes;        // the player's closes waiting when the loop starts
  bool systemQuit;   // then the system's quit request (a signal)
  bool handler;      // the game answers the close
  int expectedAsks;  // times the handler ran
};

TEST(WindowLoop, ClosingTheWindowGoesToTheGameAndTheSystemsQuitEndsTheLoop) {
  // This test does not use the fixture, so it chooses the driver itself. A fixture window would
  // also be open beside the engine's and make OpenWindowId ambiguous.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // In the last case the close is queued ahead of the quit, yet the handler must not run: a quit
  // found in the same batch ends the loop first.
  const RunCase cases[] = {
      {"no game to answer: the loop ends", 1, false, false, 0},
      {"the game asks first and leaves on the second close", 2, false, true, 2},
      {"the system's quit ends the loop at once", 1, true, true, 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::WindowEngine window;
    Engine& engine = *window.engine;
    int asks = 0;
    if (c.handler)
      engine.SetCloseHandler([&] {
        // The first close is only counted and the loop goes on; the second asks the engine to
        // leave with code 0, which Run then returns.
        if (++asks == 2) engine.Quit(0);
      });
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = OpenWindowId();
    ASSERT_NE(close.window.windowID, 0u);
    // The events are queued before Run starts, so the loop finds them all waiting at its first
    // poll.
    for (int i = 0; i < c.closes; ++i) ASSERT_EQ(SDL_PushEvent(&close), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    if (c.systemQuit) {
      ASSERT_EQ(SDL_PushEvent(&quit), 1);
    }
    // A loop that never ends is ended by the system's quit after a while,
    // so a broken close fails here instead of hanging.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    // The callback runs on SDL's timer thread, from which SDL_PushEvent may be called. Returning 0
    // makes the timer fire once, after 5000 ms.
    SDL_TimerID backstop = SDL_AddTimer(
        5000,
        [](Uint32, void*) -> Uint32 {
          SDL_Event q{};
          q.type = SDL_QUIT;
          SDL_PushEvent(&q);
          return 0;
        },
        nullptr);
    EXPECT_EQ(engine.Run("Window"), 0);
    // Cancels a timer that has not fired yet, so its quit cannot end the next case's loop.
    SDL_RemoveTimer(backstop);
    EXPECT_EQ(asks, c.expectedAsks);
  }
}

// preciseY carries fractions of a notch, while y holds the whole part only: -0.25 gives y = 0, so
// code reading y alone would miss that turn.
SDL_Event WheelEvent(float notches, int x, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL,
                     Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = notches;
  e.wheel.y = int(notches);
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  e.wheel.direction = direction;
  e.wheel.which = which;
  return e;
}

TEST_F(SdlWindowTest, TheWheelArrivesAtTheMouseWithItsNotches) {
  auto got =
      Feed({WheelEvent(1, 100, 200), WheelEvent(-0.25f, 5, 6), WheelEvent(2, 7, 8, SDL_MOUSEWHEEL_FLIPPED),
            WheelEvent(1, 1, 1, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID), WheelEvent(0, 1, 1)});
  ASSERT_EQ(got.size(), 3u);
  // Five events go in and three come out: the copy made from a touch and the turn of zero notches
  // are dropped. A flipped direction reverses the sign, so 2 arrives as -2.
  const std::pair<Vec2, float> expected[] = {{{100, 200}, 1.f}, {{5, 6}, -0.25f}, {{7, 8}, -2.f}};
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].type, T::Wheel);
    EXPECT_EQ(got[i].screen, expected[i].first);
    EXPECT_FLOAT_EQ(got[i].wheel, expected[i].second);
  }
}

}  // namespace
}  // namespace wz

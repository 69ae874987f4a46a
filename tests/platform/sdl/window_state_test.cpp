// The window-state file and where a window opens: a round trip, damaged
// files, and saved places that no display shows any more.
#include "platform/sdl/window_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/log.h"
#include "support/hostile_input.h"
#include "support/temp_dir.h"

namespace wz {
namespace {

// A 1920 x 1080 display with a 40-pixel panel at the top, and a second one
// to its right.
const DisplayArea kMain{{0, 0, 1920, 1080}, {0, 40, 1920, 1040}};
const DisplayArea kRight{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(WindowStateFile, RoundTripsEveryField) {
  test::TempDir dir;
  const std::string path = dir.path() + "/" + WindowState::FILE_NAME;
  EXPECT_FALSE(WindowState::Load(path));  // first run: nothing saved
  WindowState s;
  s.rect = {-300, 25, 612, 1088};
  s.maximized = true;
  s.fullscreen = true;
  ASSERT_TRUE(s.Save(path));
  auto back = WindowState::Load(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
  // The file is plain JSON a player can read.
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"width\": 612"), std::string::npos) << text;
  EXPECT_NE(text.find("\"fullscreen\": true"), std::string::npos) << text;
}

TEST(WindowStateFile, ADamagedFileIsReportedAndIgnored) {
  test::TempDir dir;
  const std::string path = dir.path() + "/" + WindowState::FILE_NAME;
  const char* damaged[] = {
      "",
      "{\"x\": 10, \"y\": 10, \"width\": 540",
      "[540, 960]",
      "{\"x\": 10, \"y\": 10, \"width\": 540}",
      "{\"x\": 10, \"y\": 10, \"width\": \"540\", \"height\": 960}",
      "{\"x\": 10, \"y\": 10, \"width\": 0, \"height\": 960}",
      "{\"x\": 10, \"y\": 10, \"width\": 540, \"height\": -960}",
      "{\"x\": 10, \"y\": 10, \"width\": 540, \"height\": 99999999}",
      "{\"x\": 1e30, \"y\": 10, \"width\": 540, \"height\": 960}",
      // One past 64 bits of sign: no int holds it, though a cast would make it -1.
      "{\"x\": 18446744073709551615, \"y\": 10, \"width\": 540, \"height\": 960}",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    log::Capture log;
    Write(path, text);
    EXPECT_FALSE(WindowState::Load(path));
    EXPECT_TRUE(log.Contains(log::Level::Warning, "is damaged")) << text;
  }
  // Nested too deep for the library to write back, or bigger than any window's
  // place: refused with the rest of the file.
  const std::string good = "{\"x\": 10, \"y\": 20, \"width\": 540, \"height\": 960}";
  const struct {
    std::string text;
    const char* said;
  } refused[] = {
      {"{\"x\": 10, \"y\": 20, \"width\": 540, \"height\": 960, \"more\": " + test::Nested(1000) + "}",
       "nests deeper than 32 levels"},
      {test::PaddedTo(good, WindowState::kMaxFileBytes + 1), "is larger than 16 KiB"},
  };
  for (const auto& r : refused) {
    log::Capture log;
    Write(path, r.text);
    EXPECT_FALSE(WindowState::Load(path)) << r.said;
    EXPECT_EQ(log.Count(r.said), 1u) << r.said;
  }
  Write(path, test::PaddedTo(good, WindowState::kMaxFileBytes));
  EXPECT_TRUE(WindowState::Load(path)) << "a file of the cap itself is read";

  // Flags that are missing or not booleans are simply off.
  Write(path, "{\"x\": 10, \"y\": 20, \"width\": 540, \"height\": 960, \"fullscreen\": 1}");
  auto s = WindowState::Load(path);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rect, (DesktopRect{10, 20, 540, 960}));
  EXPECT_FALSE(s->fullscreen);
  EXPECT_FALSE(s->maximized);
}

WindowState Saved(DesktopRect r, bool fullscreen = false) {
  WindowState s;
  s.rect = r;
  s.fullscreen = fullscreen;
  return s;
}

TEST(WindowPlacement, SavedPlacesThatCanBeSeenAreKeptOthersFallBack) {
  struct Case {
    const char* name;
    std::optional<WindowState> saved;
    std::vector<DisplayArea> displays;
    WindowState expected;
  };
  // 540 x 960 fits the 1040 usable pixels of the main display as it is.
  const WindowState centred = Saved({690, 80, 540, 960});
  const Case cases[] = {
      {"first run: centred in the usable area", std::nullopt, {kMain, kRight}, centred},
      {"kept where it was", Saved({100, 60, 600, 900}), {kMain}, Saved({100, 60, 600, 900})},
      {"kept on the second display",
       Saved({2000, 10, 540, 960}),
       {kMain, kRight},
       Saved({2000, 10, 540, 960})},
      {"its display is gone: back to the default", Saved({2000, 10, 540, 960}), {kMain}, centred},
      {"far off every display", Saved({-5000, -5000, 540, 960}), {kMain, kRight}, centred},
      {"a sliver on screen is not enough", Saved({1880, 500, 540, 960}), {kMain}, centred},
      {"a good part on screen is kept", Saved({1700, 500, 540, 960}), {kMain}, Saved({1700, 500, 540, 960})},
      {"taller than its display: shrunk into the usable area",
       Saved({300, 500, 600, 2400}),
       {kMain},
       Saved({300, 40, 600, 1040})},
      {"wider than its display: shrunk into it",
       Saved({2200, 20, 3000, 900}),
       {kMain, kRight},
       Saved({1920, 20, 1280, 900})},
      {"full screen stays full screen on the display there is",
       Saved({-5000, 0, 540, 960}, true),
       {kMain},
       Saved({690, 80, 540, 960}, true)},
      {"no display known: the default size as it is", std::nullopt, {}, Saved({0, 0, 540, 960})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowState got = WindowState::Place(c.saved, c.displays, 540, 960);
    EXPECT_EQ(got.rect, c.expected.rect)
        << got.rect.x << "," << got.rect.y << " " << got.rect.w << "x" << got.rect.h;
    EXPECT_EQ(got.fullscreen, c.expected.fullscreen);
  }
}

TEST(WindowPlacement, TheDefaultShrinksToASmallDisplayKeepingItsShape) {
  const DisplayArea laptop{{0, 0, 1366, 768}, {0, 0, 1366, 728}};
  WindowState s = WindowState::Place(std::nullopt, {laptop}, 540, 960);
  // The usable height less room for the title bar, the portrait shape kept, centred.
  EXPECT_EQ(s.rect.h, 728 - 64);
  EXPECT_EQ(s.rect.w, 374);  // 540 x 664 / 960, rounded
  EXPECT_EQ(s.rect.x, (1366 - s.rect.w) / 2);
  EXPECT_EQ(s.rect.y, (728 - s.rect.h) / 2);
}

struct FrameCase {
  const char* name;
  DesktopRect inside;
  WindowFrame frame;
  DesktopRect usable;
  bool centre;
  DesktopRect expected;
};

// The whole window, decorations included, lies in the usable area: the
// default 540 x 960 under a 40-pixel title bar on a 1024-high screen keeps
// its size and is centred; a taller one shrinks keeping its shape; a window
// the player placed moves in only as far as it must.
TEST(WindowPlacement, AWindowWithItsFrameFitsTheUsableArea) {
  const DesktopRect screen{0, 0, 1280, 1024};
  const FrameCase cases[] = {
      {"the default under a title bar", {370, 32, 540, 960}, {40, 4, 8, 4}, screen, true, {370, 48, 540, 960}},
      {"a panel takes the top", {370, 32, 540, 960}, {30, 2, 6, 2}, {0, 48, 1280, 976}, true, {375, 78, 529, 940}},
      {"too tall, kept in shape", {0, 0, 600, 1100}, {20, 1, 5, 1}, screen, true, {367, 20, 545, 999}},
      {"placed partly below, moved up", {100, 200, 540, 960}, {20, 1, 5, 1}, screen, false, {100, 59, 540, 960}},
      {"inside already", {100, 40, 540, 960}, {20, 1, 5, 1}, screen, false, {100, 40, 540, 960}},
      {"no room for any window", {0, 0, 540, 960}, {20, 1, 5, 1}, {0, 0, 100, 100}, true, {0, 0, 540, 960}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DesktopRect got = WindowState::FitFramed(c.inside, c.frame, c.usable, c.centre);
    EXPECT_TRUE(got == c.expected) << got.x << "," << got.y << " " << got.w << "x" << got.h;
    if (c.usable.w >= WindowState::kMinWidth) {
      EXPECT_GE(got.x - c.frame.left, c.usable.x);
      EXPECT_GE(got.y - c.frame.top, c.usable.y);
      EXPECT_LE(got.x + got.w + c.frame.right, c.usable.x + c.usable.w);
      EXPECT_LE(got.y + got.h + c.frame.bottom, c.usable.y + c.usable.h);
    }
  }
}

}  // namespace
}  // namespace wz

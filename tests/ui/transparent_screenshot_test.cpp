// The development screenshot: the P key through the input queue writes a
// private 1000 x 1000 PNG with a see-through background into the data folder, names
// it by the local time, says so in the log, and leaves the game's own
// picture alone; a file that cannot be written is reported, not thrown.
#include "ui/transparent_screenshot.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/render.h"
#include "support/game_fixture.h"
#include "ui/palette.h"

using namespace wz;
namespace fs = std::filesystem;

namespace {

// 5 March 2024, 07:08:09 on the local clock.
std::chrono::system_clock::time_point FixedLocalTime() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The file as RGBA pixels, through SDL_image.
Surface LoadRgba(const std::string& path) {
  Surface loaded(IMG_Load(path.c_str()));
  if (!loaded) return nullptr;
  return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

Color PixelOf(const SDL_Surface& s, int x, int y) {
  const Uint8* p = static_cast<const Uint8*>(s.pixels) + y * s.pitch + x * 4;
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

bool Near(Color a, Color b) {
  const float t = 2.f / 255;
  return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t &&
         std::abs(a.a - b.a) <= t;
}

class TransparentScreenshotTest : public test::GameFixture {
 protected:
  void Start(test::GameOptions options = {.render = true}) {
    StartApp(options);
    ASSERT_TRUE(WaitUntilHolding());
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    shot = cam->object()->GetComponent<TransparentScreenshot>();
    ASSERT_NE(shot, nullptr);
    shot->clock = FixedLocalTime;
  }
  // Held for a few frames, as a finger does.
  void PressP() {
    engine().input().KeyDown(Key::P);
    Advance(0.1f);
    engine().input().KeyUp(Key::P);
    Advance(1.f / 60);
  }
  std::string Expected() const { return dataDir() + "/screen_1000x1000_2024-03-05_07-08-09.png"; }

  TransparentScreenshot* shot = nullptr;
};

TEST_F(TransparentScreenshotTest, TheNameHoldsTheDataFolderTheSizeAndTheLocalTime) {
  Start({.render = false});
  EXPECT_EQ(shot->ScreenShotName(), Expected());
  shot->width = 640;
  shot->height = 480;
  EXPECT_EQ(shot->ScreenShotName(), dataDir() + "/screen_640x480_2024-03-05_07-08-09.png");
}

TEST_F(TransparentScreenshotTest, ThePKeyWritesASeeThroughPngAndSaysWhere) {
  // A landscape window, so the game's own picture has bars at its sides.
  Start({.render = true, .width = 1280, .height = 720});
  Camera* cam = Camera::main();
  const RectF viewport = cam->viewport;
  const Color background = cam->background;
  log_->Clear();
  // An older file of that name, readable by all: the new picture replaces it, private.
  { std::ofstream(Expected()) << "old"; }
  fs::permissions(Expected(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
  // Where the picture went is a result: printed, not only logged.
  testing::internal::CaptureStdout();
  PressP();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Создан скриншот: " + Expected() + "\n");
  ASSERT_TRUE(fs::exists(Expected()));
  EXPECT_EQ(fs::status(Expected()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(log_->Contains(log::Level::Info, "Создан скриншот: " + Expected()));
  EXPECT_EQ(log_->Count("Создан скриншот: "), 1u);  // once for one press
  EXPECT_TRUE(shot->bytes.empty());

  Surface png = LoadRgba(Expected());
  ASSERT_NE(png, nullptr) << IMG_GetError();
  ASSERT_EQ(png->w, 1000);
  ASSERT_EQ(png->h, 1000);
  // The square shows the camera's whole height, 19.2 units, the field in its middle.
  const float ppu = 1000 / 19.2f;
  auto at = [&](float worldX, float worldY) {
    return PixelOf(*png, int(500 + worldX * ppu), int(500 - worldY * ppu));
  };
  for (Vec2 empty : {Vec2{-9, 9}, Vec2{9, -2}, Vec2{-7, 0}, Vec2{7, 3}}) {
    SCOPED_TRACE(std::to_string(empty.x) + ", " + std::to_string(empty.y));
    EXPECT_EQ(at(empty.x, empty.y).a, 0);
  }
  EXPECT_TRUE(Near(at(0, 0), palette::FieldInside));
  // The hills lie behind the box, opaque and in their own colour.
  EXPECT_TRUE(Near(at(-7, -9), palette::BackgroundLow));
  // The HUD is in the picture too.
  EXPECT_TRUE(Near(at(-4, 8.8f), palette::Panel));

  // The game's own picture: the camera keeps its settings and still clears its background.
  EXPECT_EQ(cam->viewport.x, viewport.x);
  EXPECT_EQ(cam->viewport.w, viewport.w);
  EXPECT_EQ(cam->background, background);
  EXPECT_EQ(engine().renderer()->width(), 1280);
  const std::string frame = dataDir() + "/frame.png";
  ASSERT_TRUE(engine().SaveScreenshot(frame));
  Surface window = LoadRgba(frame);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(Near(PixelOf(*window, 440, 360), palette::Background));
  EXPECT_TRUE(Near(PixelOf(*window, 10, 360), palette::Letterbox));
}

TEST_F(TransparentScreenshotTest, WithTransparencyOffTheBackgroundIsTheCamerasOwn) {
  Start();
  shot->isTransparent = false;
  PressP();
  EXPECT_EQ(fs::status(Expected()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  Surface png = LoadRgba(Expected());
  ASSERT_NE(png, nullptr) << IMG_GetError();
  EXPECT_TRUE(Near(PixelOf(*png, 5, 5), palette::Background));
}

TEST_F(TransparentScreenshotTest, AFileThatCannotBeWrittenIsReportedAndTheGameGoesOn) {
  Start();
  // A folder where the file should go: the write fails.
  fs::create_directories(Expected());
  log_->Clear();
  PressP();
  EXPECT_TRUE(log_->Contains(log::Level::Error, "Cannot write the screenshot " + Expected()));
  EXPECT_FALSE(log_->Contains("Создан скриншот"));
  EXPECT_TRUE(fs::is_directory(Expected()));
  EXPECT_TRUE(shot->bytes.empty());
  DropAt(1);
  EXPECT_TRUE(WaitUntilHolding());
}

TEST_F(TransparentScreenshotTest, WithNothingThatDrawsNoFileIsWritten) {
  Start({.render = false});
  log_->Clear();
  PressP();
  EXPECT_TRUE(log_->Contains(log::Level::Error, "No screenshot was taken"));
  EXPECT_FALSE(fs::exists(Expected()));
}

}  // namespace

/*
 * Draws with an offscreen SDL renderer under SDL's dummy video driver and reads pixels back to
 * check the result. The fixture starts video once for the suite, then gives each test a fresh 540
 * by 960 renderer, cleared to the background colour, and a temporary folder for its files. Shape
 * and texture tests compare single pixels through ExpectPixel, which allows a small rounding
 * error, while failure tests capture the log and count the lines that name a file. The last tests
 * go through Image instead: render targets read back, textures made from raw pixels, and PNG bytes
 * encoded and decoded in memory.
 */
#include "platform/sdl/sdl_renderer.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/sprites.h"

namespace wz {
namespace {

namespace fs = std::filesystem;

// Background and ink differ by 213 levels in red (0xF5 against 0x20), so neither can pass for the
// other within the tolerance of Near.
const Color kBackground = Color::Hex(0xF5E6C8);
const Color kInk = Color::Hex(0x2050C0);

// Compares channel by channel, alpha included. The default tolerance is two 8-bit steps, enough
// for the rounding of a blend or a conversion.
bool Near(Color a, Color b, float tolerance = 2.f / 255) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

std::string Describe(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
         ", " + std::to_string(c.a) + ")";
}

// A loaded picture as RGBA bytes (the loaded one is freed); null stays null.
SDL_Surface* AsRgba(SDL_Surface* loaded) {
  if (!loaded) return nullptr;
  // SDL_PIXELFORMAT_RGBA32 names the byte order in memory, red first on any machine, so callers
  // can index the four bytes of a pixel directly. A failed conversion also gives null.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  return rgba;
}

class SdlRendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The driver has to be chosen before video starts, because SDL reads the variable while
    // initialising. The dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  void SetUp() override {
    r = MakeOffscreenRenderer(540, 960, std::string(WOBBLE_ASSETS_DIR) + "/fonts");
    ASSERT_NE(r, nullptr);
    // The process id and the test name keep the folders apart when several tests run at the same
    // time.
    dir = fs::temp_directory_path() /
          ("wz_render_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    r->Clear(kBackground);
  }
  void TearDown() override {
    // The renderer goes while SDL video is still running, since TearDownTestSuite ends video only
    // after the last test.
    r.reset();
    fs::remove_all(dir);
  }

  // Opening the stream truncates the file, so writing the same name again replaces its contents.
  // The temporary stream closes at the end of its statement, so the text is written out before the
  // path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
  }

  void ExpectPixel(Vec2 p, Color want) {
    Color got = r->ReadPixel(int(p.x), int(p.y));
    // An EXPECT rather than an ASSERT, so one wrong pixel does not hide the others in a table of
    // points.
    EXPECT_TRUE(Near(got, want)) << "at " << p.x << ", " << p.y << ": got " << Describe(got)
                                 << ", want " << Describe(want);
  }

  std::unique_ptr<Renderer> r;
  fs::path dir;
};

TEST_F(SdlRendererTest, ReportsItsOutputSize) {
  EXPECT_EQ(r->width(), 540);
  EXPECT_EQ(r->height(), 960);
}

TEST_F(SdlRendererTest, ShapesFillInsideAndLeaveOutside) {
  // The points sit a few pixels to either side of an edge and leave the edge itself unchecked. The
  // rectangle spans x from 100 to 300, so 102 and 297 must be ink while 98 and 302 must be
  // background.
  struct Case {
    const char* name;
    std::function<void(Renderer&)> draw;
    std::vector<Vec2> inside, outside;
  };
  // Points near the curves test the radius. In the rounded rectangle (120, 320) lies 56.6 from the
  // corner's centre (160, 360), inside the radius of 60. For the circle (345, 775) lies 106 from
  // the centre, outside the radius of 100 though within the bounding box.
  const std::vector<Case> cases = {
      {"rectangle", [](Renderer& g) { g.FillRect({100, 100, 200, 100}, kInk); },
       {{200, 150}, {102, 102}, {297, 197}},
       {{98, 150}, {200, 98}, {302, 150}, {200, 202}}},
      // The corner pixel of the bounding box lies outside the rounded corner.
      {"rounded rectangle", [](Renderer& g) { g.FillRoundedRect({100, 300, 300, 200}, 60, kInk); },
       {{250, 400}, {102, 400}, {250, 302}, {120, 320}},
       {{102, 302}, {397, 302}, {102, 497}, {397, 497}, {98, 400}}},
      {"circle", [](Renderer& g) { g.FillCircle({270, 700}, 100, kInk); },
       {{270, 700}, {365, 700}, {270, 605}, {330, 760}},
       {{345, 775}, {195, 625}, {375, 700}, {270, 805}}},
      {"line", [](Renderer& g) { g.DrawLine({50, 900}, {450, 900}, 10, kInk); },
       {{250, 900}, {60, 897}, {440, 903}},
       {{250, 890}, {250, 910}, {40, 900}, {460, 900}}},
      {"mesh with vertex colours",
       [](Renderer& g) {
         // With no texture the colour comes from the vertices alone. The two triangles share the
         // diagonal from (400, 100) to (500, 200), and the inside point (450, 150) lies on it, so
         // a seam between them would show.
         g.DrawGeometry(nullptr, {{{400, 100}, kInk, {}}, {{500, 100}, kInk, {}},
                                  {{500, 200}, kInk, {}}, {{400, 200}, kInk, {}}},
                        {0, 1, 2, 0, 2, 3});
       },
       {{450, 150}, {405, 195}},
       {{395, 150}, {450, 205}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    r->Clear(kBackground);
    c.draw(*r);
    for (Vec2 p : c.inside) ExpectPixel(p, kInk);
    for (Vec2 p : c.outside) ExpectPixel(p, kBackground);
  }
}

TEST_F(SdlRendererTest, HalfTransparentFillBlendsWithTheBackground) {
  r->Clear({0, 0, 0, 1});
  r->FillRect({0, 0, 100, 100}, {1, 1, 1, 0.5f});
  // White at half alpha over opaque black gives 1 * 0.5 + 0 * 0.5 = 0.5 in each colour, and the
  // output's alpha stays 1.
  ExpectPixel({50, 50}, {0.5f, 0.5f, 0.5f, 1});
}

TEST_F(SdlRendererTest, ClipKeepsDrawingInsideAndCanBeCleared) {
  r->SetClip(RectF{100, 100, 50, 50});
  // The fill covers the whole output, but the clip lets through only x and y from 100 to 150; the
  // two background points lie 5 pixels outside.
  r->FillRect({0, 0, 540, 960}, kInk);
  ExpectPixel({125, 125}, kInk);
  ExpectPixel({95, 125}, kBackground);
  ExpectPixel({125, 155}, kBackground);
  r->SetClip(std::nullopt);
  r->FillRect({0, 0, 540, 960}, kInk);
  ExpectPixel({400, 800}, kInk);
}

TEST_F(SdlRendererTest, SvgIsRasterisedAtTheAskedSizeAndCached) {
  std::string path = Write("dot.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' "
                           "viewBox='0 0 10 10'><circle cx='5' cy='5' r='5' fill='#ff0000'/></svg>");
  // The picture's own size is 10 by 10, yet the texture takes the size asked for.
  TexturePtr tex = r->LoadImage(path, 64, 64);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 64);
  EXPECT_EQ(tex->height(), 64);
  // Comparing pointers shows that the very same texture came back. The size counts as well as the
  // path: asking for 128 below gives another texture.
  EXPECT_EQ(r->LoadImage(path, 64, 64), tex);
  TexturePtr big = r->LoadImage(path, 128, 128);
  ASSERT_NE(big, nullptr);
  EXPECT_NE(big, tex);
  EXPECT_EQ(big->width(), 128);

  // The drawn circle has its centre at (132, 132) and a radius of 32, so (102, 102), about 42
  // away, falls in the empty corner of the picture.
  r->DrawTexture(*tex, {100, 100, 64, 64}, 0, Color::White());
  ExpectPixel({132, 132}, {1, 0, 0, 1});
  ExpectPixel({102, 102}, kBackground);  // outside the circle, transparent
}

TEST_F(SdlRendererTest, DrawTextureTurnsCounterClockwiseAndTints) {
  // Left half red, right half blue.
  std::string path = Write("halves.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2' "
                           "viewBox='0 0 2 2'><rect width='1' height='2' fill='#ff0000'/>"
                           "<rect x='1' width='1' height='2' fill='#0000ff'/></svg>");
  TexturePtr tex = r->LoadImage(path, 100, 100);
  ASSERT_NE(tex, nullptr);
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};

  r->DrawTexture(*tex, {100, 100, 100, 100}, 0, Color::White());
  ExpectPixel({120, 150}, red);
  ExpectPixel({180, 150}, blue);

  // A quarter turn counter-clockwise brings the left half to the bottom.
  r->Clear(kBackground);
  // The turn is about the middle of the rectangle, (150, 150). The red seen at (120, 150) moves to
  // (150, 180), which is lower on the screen because y grows downwards.
  r->DrawTexture(*tex, {100, 100, 100, 100}, 90, Color::White());
  ExpectPixel({150, 180}, red);
  ExpectPixel({150, 120}, blue);

  struct Tint {
    Color tint, want;
  };
  // The tint multiplies the picture's colour and alpha. On red over black, halving the red channel
  // and halving the alpha both give 0.5 red, and an alpha of 0 leaves the black as it was.
  for (const Tint& t : {Tint{{0.5f, 1, 1, 1}, {0.5f, 0, 0, 1}}, Tint{{1, 1, 1, 0.5f}, {0.5f, 0, 0, 1}},
                        Tint{{1, 1, 1, 0}, {0, 0, 0, 1}}}) {
    SCOPED_TRACE(Describe(t.tint));
    r->Clear({0, 0, 0, 1});
    r->DrawTexture(*tex, {100, 100, 100, 100}, 0, t.tint);
    ExpectPixel({120, 150}, t.want);
  }
}

// A square mesh of one colour over a texture (uv over the whole picture).
void Square(Renderer& g, const Texture* tex, RectF at, Color c = Color::White()) {
  // The uv corners follow the same order as the positions, clockwise on the screen from the top
  // left, so the picture is not mirrored. Triangles 0, 1, 2 and 0, 2, 3 share the diagonal.
  g.DrawGeometry(tex,
                 {{{at.x, at.y}, c, {0, 0}},
                  {{at.x + at.w, at.y}, c, {1, 0}},
                  {{at.x + at.w, at.y + at.h}, c, {1, 1}},
                  {{at.x, at.y + at.h}, c, {0, 1}}},
                 {0, 1, 2, 0, 2, 3});
}

TEST_F(SdlRendererTest, MeshesGatheredByTextureStillDrawInTheOrderGiven) {
  std::string redPath = Write("red.svg",
                              "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect "
                              "width='4' height='4' fill='#ff0000'/></svg>");
  std::string bluePath = Write("blue.svg",
                               "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect "
                               "width='4' height='4' fill='#0000ff'/></svg>");
  TexturePtr red = r->LoadImage(redPath, 32, 32), blue = r->LoadImage(bluePath, 32, 32);
  ASSERT_TRUE(red && blue);
  // red, blue over it, red again over that; shapes and lines between.
  Square(*r, red.get(), {100, 100, 100, 100});
  // Each square covers half of the one before: red spans x from 100 to 200, blue 150 to 250, the
  // second red 200 to 300. Drawing both reds together to save a texture change would leave blue on
  // top at (225, 150).
  Square(*r, blue.get(), {150, 100, 100, 100});
  Square(*r, red.get(), {200, 100, 100, 100});
  // The red square covers only the middle of this circle, y from 280 to 320, and the line only y
  // from 297 to 303. That leaves a point for each layer: ink at y 330, red at 290 and green at
  // 300.
  r->FillCircle({250, 300}, 40, kInk);
  Square(*r, red.get(), {230, 280, 40, 40});
  r->DrawLine({200, 300}, {300, 300}, 6, {0, 1, 0, 1});
  r->FillRect({100, 400, 50, 50}, kInk);
  Square(*r, blue.get(), {125, 400, 50, 50});
  r->Present();
  ExpectPixel({125, 150}, {1, 0, 0, 1});
  ExpectPixel({175, 150}, {0, 0, 1, 1});
  ExpectPixel({225, 150}, {1, 0, 0, 1});  // the second red over the blue
  ExpectPixel({250, 290}, {1, 0, 0, 1});  // over the circle
  ExpectPixel({250, 300}, {0, 1, 0, 1});  // the line over both
  ExpectPixel({260, 330}, kInk);
  ExpectPixel({140, 425}, {0, 0, 1, 1});  // over the rectangle
}

TEST_F(SdlRendererTest, ATextureLetGoWhileItsMeshWaitsIsDrawnFirst) {
  std::string path = Write("red.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect "
                           "width='4' height='4' fill='#ff0000'/></svg>");
  {
    // The block ends the test's only reference to the painted texture before Present. DrawGeometry
    // was given a plain pointer, so the renderer has to draw the waiting mesh before the texture
    // goes, or the ink at (120, 120) would be lost.
    TexturePtr painted = r->PaintTexture(40, 40, [&] { r->FillRect({0, 0, 40, 40}, kInk); });
    ASSERT_NE(painted, nullptr);
    Square(*r, painted.get(), {100, 100, 40, 40});
  }
  Square(*r, r->LoadImage(path, 32, 32).get(), {300, 100, 40, 40});
  r->Present();
  ExpectPixel({120, 120}, kInk);
  ExpectPixel({320, 120}, {1, 0, 0, 1});
}

TEST_F(SdlRendererTest, APaintedTextureShowsWhatWasPaintedAndNothingElse) {
  r->SetClip(RectF{0, 0, 10, 10});  // the output's clip does not cut the painting short
  // Inside the callback, drawing uses the texture's own coordinates from (0, 0), while width() and
  // height() still report the output. SetRenderTarget, tested further down, makes them report the
  // target instead.
  TexturePtr tex = r->PaintTexture(200, 100, [&] {
    EXPECT_EQ(r->width(), 540);  // layout maths still sees the output
    EXPECT_EQ(r->height(), 960);
    r->FillRoundedRect({10, 10, 180, 80}, 20, kInk);
    r->FillCircle({100, 50}, 20, {1, 1, 1, 1});
  });
  r->SetClip(std::nullopt);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 200);
  EXPECT_EQ(tex->height(), 100);
  // The painting lands with its corner at (300, 500), so (330, 550) shows its point (30, 50), in
  // the rounded rectangle, and (400, 550) shows the middle of the white circle.
  r->DrawTexture(*tex, {300, 500, 200, 100}, 0, Color::White());
  ExpectPixel({330, 550}, kInk);
  ExpectPixel({400, 550}, {1, 1, 1, 1});
  ExpectPixel({302, 502}, kBackground);  // the painting's corners stayed transparent
  ExpectPixel({200, 550}, kBackground);  // nothing went to the output while painting
  ExpectPixel({5, 5}, kBackground);
}

TEST_F(SdlRendererTest, RoundedRectanglesAndCirclesHaveNoGapsInside) {
  struct Shape {
    const char* name;
    std::function<void()> draw;
    // The area may reach into the rounded corners as long as its own corners stay within the
    // radius. For the first shape (112, 112) lies 36.6 from the corner's centre (137.7, 138), and
    // the radius is 37.4.
    RectF inside;  // every pixel in it must be filled
  };
  const std::vector<Shape> shapes = {
      {"rounded rectangle", [&] { r->FillRoundedRect({100.3f, 100.6f, 300.2f, 121.7f}, 37.4f, kInk); },
       {112, 112, 276, 98}},
      {"tall rounded rectangle", [&] { r->FillRoundedRect({60, 300, 80, 500}, 40, kInk); },
       {72, 312, 56, 476}},
      {"circle", [&] { r->FillCircle({350.5f, 550.25f}, 120.6f, kInk); }, {280, 480, 140, 140}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    r->Clear(kBackground);
    shape.draw();
    r->Present();
    int holes = 0;
    // Reads each row but only one column in seven, which still finds a row left unfilled at a
    // seventh of the cost.
    for (int y = int(shape.inside.y); y < int(shape.inside.y + shape.inside.h); ++y)
      for (int x = int(shape.inside.x); x < int(shape.inside.x + shape.inside.w); x += 7)
        if (!Near(r->ReadPixel(x, y), kInk)) ++holes;
    EXPECT_EQ(holes, 0);
  }
  // Buttons and panels at every fraction of a pixel.
  int holes = 0;
  // Position, size and radius grow at different rates, so their fractions keep shifting against
  // each other. At i = 20 the rectangle is (53.5, 65.5, 121.5, 92.5) with a radius of 24.5.
  for (int i = 0; i < 40; ++i) {
    float f = float(i) / 40.f;
    RectF rect{50 + 7 * f, 60 + 11 * f, 120 + 3 * f, 90 + 5 * f};
    float radius = 12 + 25 * f;
    r->Clear(kBackground);
    r->FillRoundedRect(rect, radius, kInk);
    r->Present();
    // Walks down the middle column between the upper and lower corner arcs. At i = 0 that is y
    // from 73 to 137, where a rounded rectangle is filled across its full width. Holes from all 40
    // sizes add up to the one check after the loop.
    for (int y = int(rect.y + radius) + 1; y < int(rect.y + rect.h - radius); ++y)
      if (!Near(r->ReadPixel(int(rect.x + rect.w / 2), y), kInk)) ++holes;
  }
  EXPECT_EQ(holes, 0) << "rows left unfilled across the middle of rounded rectangles";
}

TEST_F(SdlRendererTest, PngLoadsAtItsOwnSize) {
  r->FillRect({0, 0, 10, 10}, kInk);
  std::string png = (dir / "shot.png").string();
  ASSERT_TRUE(r->SavePng(png));
  // The saved file is the whole output, 540 by 960. The 32 by 32 asked for here has no effect on a
  // PNG, unlike an SVG, which is rasterised at the asked size.
  TexturePtr tex = r->LoadImage(png, 32, 32);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 540);
  EXPECT_EQ(tex->height(), 960);
}

TEST_F(SdlRendererTest, UnreadableImagesGiveNullAndOneErrorEach) {
  struct Case {
    const char* name;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"missing svg", (dir / "nowhere.svg").string()},
      {"missing png", (dir / "nowhere.png").string()},
      {"broken svg", Write("broken.svg", "this is not a picture")},
      {"broken png", Write("broken.png", "neither is this")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::Capture capture;
    // Asks three times, as a draw loop would on successive frames. The failure has to be
    // remembered, or the log would gain a line with each frame; the capture is new for each case,
    // so the count of 1 is per file.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(r->LoadImage(c.path, 64, 64), nullptr);
    EXPECT_EQ(capture.Count(c.path), 1u);
    EXPECT_TRUE(capture.Contains(log::Level::Error, c.path));
  }
}

TEST_F(SdlRendererTest, ABrokenImageIsTriedAgainOnceTheFileChanges) {
  std::string path = Write("later.svg", "not yet");
  log::Capture capture;
  EXPECT_EQ(r->LoadImage(path, 32, 32), nullptr);
  Write("later.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
        "<rect width='4' height='4' fill='#00ff00'/></svg>");
  // A rewrite this soon after the first could keep the same modification time on a file system
  // with a coarse clock. Moving the time five seconds ahead makes the change certain to show.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  TexturePtr tex = r->LoadImage(path, 32, 32);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 32);
  // The one line is from the first, failed load; the successful retry adds none.
  EXPECT_EQ(capture.Count(path), 1u);
}

TEST_F(SdlRendererTest, RussianAndTurkishTextRendersDarkWhenTinted) {
  const std::string text = "Загрузка... Yükleniyor";
  TexturePtr tex = r->RenderText(text, 44, FontWeight::Regular);
  ASSERT_NE(tex, nullptr);
  EXPECT_GT(tex->width(), 100);
  EXPECT_GT(tex->height(), 20);
  EXPECT_EQ(r->RenderText(text, 44, FontWeight::Regular), tex);
  Vec2 size = r->MeasureText(text, 44, FontWeight::Regular);
  // Measuring must agree with the texture's real size, because a layout computed from one is drawn
  // with the other.
  EXPECT_EQ(int(size.x), tex->width());
  EXPECT_EQ(int(size.y), tex->height());

  r->Clear({1, 1, 1, 1});
  const RectF at{20, 20, float(tex->width()), float(tex->height())};
  // The tint multiplies, so white glyphs come out at 0.1, well under the 0.3 that counts as dark
  // below, while the cleared background stays at 1.
  r->DrawTexture(*tex, at, 0, {0.1f, 0.1f, 0.1f, 1});
  int dark = 0, outsideDark = 0;
  // The scan runs 40 pixels past the texture's size and the text starts at (20, 20), so a margin
  // of about 20 pixels is checked on each side. Dark pixels in the margin would mean text drawn
  // outside its rectangle.
  for (int y = 0; y < tex->height() + 40; y += 2)
    for (int x = 0; x < tex->width() + 40; x += 2) {
      bool isDark = r->ReadPixel(x, y).r < 0.3f;
      if (at.Contains({float(x), float(y)})) dark += isDark;
      else outsideDark += isDark;
    }
  EXPECT_GT(dark, 50);
  EXPECT_EQ(outsideDark, 0);
}

TEST_F(SdlRendererTest, TextSizesFollowWeightSizeAndLines) {
  const std::string word = "Wobble";
  Vec2 regular = r->MeasureText(word, 44, FontWeight::Regular);
  Vec2 bold = r->MeasureText(word, 44, FontWeight::Bold);
  Vec2 small = r->MeasureText(word, 22, FontWeight::Regular);
  EXPECT_GT(bold.x, regular.x);
  // Half the font size should give about half the width; 0.7 leaves room for glyph widths rounded
  // to whole pixels.
  EXPECT_LT(small.x, regular.x * 0.7f);

  Vec2 twoLines = r->MeasureText(word + "\nZoo", 44, FontWeight::Regular);
  // The widest line sets the width, and "Zoo" is narrower than "Wobble". The height needs only 1.8
  // times one line, which allows for line spacing that differs from the height of a single line.
  EXPECT_FLOAT_EQ(twoLines.x, regular.x);
  EXPECT_GT(twoLines.y, regular.y * 1.8f);
  TexturePtr tex = r->RenderText(word + "\nZoo", 44, FontWeight::Regular);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), int(twoLines.x));
  EXPECT_EQ(tex->height(), int(twoLines.y));
  // The same word at the same size must still give two textures when the weight differs.
  EXPECT_NE(r->RenderText(word, 44, FontWeight::Bold), r->RenderText(word, 44, FontWeight::Regular));

  // Both lines show: ink in the upper and in the lower half.
  r->Clear({1, 1, 1, 1});
  r->DrawTexture(*tex, {0, 0, float(tex->width()), float(tex->height())}, 0, {0, 0, 0, 1});
  // Each dark pixel counts for the half its row falls in, so a second line that was dropped or
  // drawn over the first would leave the lower count near zero.
  int upper = 0, lower = 0;
  for (int y = 0; y < tex->height(); ++y)
    for (int x = 0; x < tex->width(); x += 2)
      if (r->ReadPixel(x, y).r < 0.3f) (y < tex->height() / 2 ? upper : lower)++;
  EXPECT_GT(upper, 20);
  EXPECT_GT(lower, 20);
}

TEST_F(SdlRendererTest, MissingFontLogsOnceAndGivesNoText) {
  // A second renderer with a font folder that does not exist; the fixture's own renderer keeps its
  // fonts.
  auto noFonts = MakeOffscreenRenderer(64, 64, (dir / "no-fonts").string());
  ASSERT_NE(noFonts, nullptr);
  log::Capture capture;
  EXPECT_EQ(noFonts->RenderText("A", 20, FontWeight::Regular), nullptr);
  // The text and size differ from the first call, so a remembered text cannot explain the silence:
  // it is the missing font itself that must be reported only once, across rendering and measuring
  // alike.
  EXPECT_EQ(noFonts->RenderText("B", 30, FontWeight::Regular), nullptr);
  EXPECT_EQ(noFonts->MeasureText("C", 20, FontWeight::Regular), Vec2());
  EXPECT_EQ(capture.Count("DejaVuSans.ttf"), 1u);
}

TEST_F(SdlRendererTest, SavePngWritesTheFrame) {
  // Only the upper half is filled, so the pixels at y 100 and y 800 would also reveal a file saved
  // upside down.
  r->FillRect({0, 0, 540, 480}, kInk);
  std::string png = (dir / "frame.png").string();
  ASSERT_TRUE(r->SavePng(png));
  SDL_Surface* rgba = AsRgba(IMG_Load(png.c_str()));
  ASSERT_NE(rgba, nullptr) << IMG_GetError();
  EXPECT_EQ(rgba->w, 540);
  EXPECT_EQ(rgba->h, 960);
  auto pixel = [&](int x, int y) {
    // Rows are stepped by pitch, as SDL may pad them beyond 4 bytes per pixel.
    const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
    return Color{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
  };
  EXPECT_TRUE(Near(pixel(270, 100), kInk));
  EXPECT_TRUE(Near(pixel(270, 800), kBackground));
  SDL_FreeSurface(rgba);

  log::Capture capture;
  // The folder is never created, so the file cannot be opened; saving has to return false and log
  // an error with the name.
  EXPECT_FALSE(r->SavePng((dir / "no-such-folder" / "x.png").string()));
  EXPECT_TRUE(capture.Contains(log::Level::Error, "x.png"));
}

TEST_F(SdlRendererTest, ARenderTargetTakesTheDrawingAndGivesTheOutputBackUntouched) {
  TexturePtr target = r->MakeRenderTarget(200, 100);
  ASSERT_NE(target, nullptr);
  // While the target is set, drawing and the reported size both belong to it. The output must be
  // restored with nullptr before ExpectPixel looks at it.
  ASSERT_TRUE(r->SetRenderTarget(target.get()));
  EXPECT_EQ(r->width(), 200);
  EXPECT_EQ(r->height(), 100);
  r->FillRect({0, 0, 50, 100}, kInk);
  Color halfInk = kInk;
  halfInk.a = 0.5f;
  r->FillRect({100, 0, 50, 100}, halfInk);
  // Drawn twice at half coverage: three quarters, still the ink's own colour.
  r->FillRect({150, 0, 50, 100}, halfInk);
  r->FillRect({150, 0, 50, 100}, halfInk);
  ASSERT_TRUE(r->SetRenderTarget(nullptr));
  EXPECT_EQ(r->width(), 540);
  EXPECT_EQ(r->height(), 960);
  // This point was inked in the target, so background here proves that the drawing did not reach
  // the output.
  ExpectPixel({25, 50}, kBackground);

  // The pixels come back with straight alpha: the half-covered strip keeps the full ink colour
  // with an alpha of 0.5, rather than a colour already scaled by it.
  std::optional<Image> image = r->ReadTarget(*target);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 200);
  ASSERT_EQ(image->height, 100);
  // One sample from each strip 50 pixels wide. Nothing was drawn at 75, so it must be fully
  // transparent; at 175 the two coats give 0.5 + 0.5 * (1 - 0.5) = 0.75.
  struct Case {
    int x;
    Color want;
  } cases[] = {{25, kInk}, {75, {0, 0, 0, 0}}, {125, halfInk}, {175, {kInk.r, kInk.g, kInk.b, 0.75f}}};
  for (const Case& c : cases) {
    Color got = image->Pixel(c.x, 50);
    EXPECT_TRUE(Near(got, c.want, 3.f / 255))
        << "at " << c.x << ": got " << Describe(got) << ", want " << Describe(c.want);
  }
}

// An opaque copy replaces what lies beneath, even where the picture is
// translucent; a plain draw of the same picture blends.
TEST_F(SdlRendererTest, AnOpaqueCopyReplacesInsteadOfBlending) {
  Image image;
  image.width = image.height = 4;
  image.rgba.assign(4 * 4 * 4, 0);
  // Each pixel is red 200 with alpha 128; green and blue stay at the 0 set by assign.
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = 200;
    image.rgba[i + 3] = 128;
  }
  TexturePtr tex = r->CreateTexture(image);
  ASSERT_NE(tex, nullptr);
  r->DrawOpaque(*tex, {10, 10, 4, 4});
  r->DrawTexture(*tex, {20, 10, 4, 4}, 0, Color::White());
  const Color copied = r->ReadPixel(11, 11), blended = r->ReadPixel(21, 11);
  EXPECT_NEAR(copied.r, 200.f / 255, 2.f / 255) << Describe(copied);
  EXPECT_NEAR(copied.b, 0, 2.f / 255) << Describe(copied);
  // Alpha 128 lets about half of the background through, so its blue of 200 falls to about 100.
  // The copied pixel above has no blue at all, which tells the two ways of drawing apart.
  EXPECT_NEAR(blended.b, kBackground.b / 2, 3.f / 255) << Describe(blended);
}

TEST_F(SdlRendererTest, APngEncodedInMemoryReadsBackPixelForPixel) {
  Image image;
  image.width = 3;
  image.height = 2;
  // The alphas 255, 128, 0 and 40 show that translucent pixels are stored as they are, not
  // flattened or scaled.
  image.rgba = {255, 0,  0,  255, 0,   255, 0,   128, 0, 0, 0, 0,  //
                10,  20, 30, 40,  255, 255, 255, 255, 1, 2, 3, 255};
  std::string error;
  std::vector<uint8_t> png = EncodePng(image, &error);
  ASSERT_FALSE(png.empty()) << error;
  // The eight fixed bytes that open a PNG file.
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(png.size(), 8u);
  EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
  // SDL_RWFromConstMem reads straight from the vector, so png must live until the load is done.
  // The final 1 makes IMG_Load_RW close the stream.
  SDL_Surface* rgba = AsRgba(IMG_Load_RW(SDL_RWFromConstMem(png.data(), int(png.size())), 1));
  ASSERT_NE(rgba, nullptr) << IMG_GetError();
  ASSERT_EQ(rgba->w, 3);
  ASSERT_EQ(rgba->h, 2);
  // The surface steps by its pitch while the image is packed tightly: pixel (2, 1) starts at byte
  // (1 * 3 + 2) * 4 = 20, which holds 1.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(static_cast<const Uint8*>(rgba->pixels)[y * rgba->pitch + x * 4 + c],
                  image.rgba[size_t((y * 3 + x) * 4 + c)])
            << x << ", " << y << " channel " << c;
  SDL_FreeSurface(rgba);

  // Leaves 23 bytes where 3 by 2 pixels need 24. The encoder must turn down the mismatch with an
  // empty result and an error message.
  image.rgba.pop_back();
  EXPECT_TRUE(EncodePng(image, &error).empty());
  EXPECT_FALSE(error.empty());
}

// Downloads (currency pictures, leaderboard photos) arrive as bytes: they
// decode to the same pixels, draw as sprites, and what is not a picture fails.
TEST_F(SdlRendererTest, PictureBytesDecodeAndDrawAsASprite) {
  Image image;
  image.width = 2;
  image.height = 2;
  // The first three pixels are the bytes of kInk, 0x20, 0x50 and 0xC0; the last is translucent
  // red, so alpha is checked in the round trip too.
  image.rgba = {32, 80, 192, 255, 32, 80, 192, 255,  //
                32, 80, 192, 255, 255, 0, 0, 100};
  std::vector<uint8_t> png = EncodePng(image);
  ASSERT_FALSE(png.empty());
  std::optional<Image> back = DecodeImage(png);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 2);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->rgba, image.rgba);

  SpritePtr sprite = SpriteFromImage(*back);
  EXPECT_EQ(sprite->nativeWidth, 2);
  TexturePtr tex = sprite->TextureFor(*r, 64, 64);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(sprite->TextureFor(*r, 128, 128), tex) << "made once, scaled when drawn";
  r->DrawTexture(*tex, {100, 100, 40, 40}, 0, Color::White());
  // Two pixels stretched over 40 give each a 20-pixel square, so (105, 105) is deep in the first
  // one and far from the red at the bottom right.
  EXPECT_TRUE(Near(r->ReadPixel(105, 105), kInk, 3.f / 255)) << Describe(r->ReadPixel(105, 105));

  // An empty download, the start of a web page sent in place of a picture, and a PNG cut off
  // inside its header chunk, where the signature alone still looks right.
  const std::vector<std::vector<uint8_t>> notPictures = {
      {}, {'<', 'h', 't', 'm', 'l', '>'}, std::vector<uint8_t>(png.begin(), png.begin() + 20)};
  for (const auto& bytes : notPictures) {
    std::string error;
    EXPECT_FALSE(DecodeImage(bytes, &error).has_value()) << bytes.size() << " bytes";
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace wz

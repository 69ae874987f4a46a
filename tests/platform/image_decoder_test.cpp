// Downloaded pictures (players' photos, the store currency's picture): a
// raster picture is taken up to kMaxDecodedSide pixels on a side and refused
// above, by the size its header gives, before it is decoded; an SVG is drawn
// into a square of kSvgBoxSide whatever size it names (a 127-byte SVG 25e6
// wide made the decoder ask for 500 MB); a GIF is not taken at all.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render.h"
#include "support/temp_dir.h"

namespace wz {
namespace {

using Bytes = std::vector<uint8_t>;
using Save = std::function<int(SDL_Surface*, const char*)>;

// A grey picture of w x h in a file format, as its bytes.
Bytes Picture(int w, int h, const Save& save) {
  test::TempDir dir;
  const std::string path = dir.path() + "/picture";
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return {};
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 120, 120, 120, 255));
  const int saved = save(s, path.c_str());
  SDL_FreeSurface(s);
  if (saved != 0) return {};
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const Save kPng = [](SDL_Surface* s, const char* p) { return IMG_SavePNG(s, p); };
const Save kJpeg = [](SDL_Surface* s, const char* p) { return IMG_SaveJPG(s, p, 90); };
const Save kBmp = [](SDL_Surface* s, const char* p) { return SDL_SaveBMP(s, p); };

Bytes Svg(const std::string& width, const std::string& height) {
  const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
                           "\"><rect width=\"100%\" height=\"100%\" fill=\"#808080\"/></svg>";
  return Bytes(text.begin(), text.end());
}

struct Case {
  const char* name;
  std::function<Bytes()> bytes;
  bool taken;
  int width = 0, height = 0;  // when taken
  const char* why = "";       // when refused: what the error says
};

TEST(ImageDecoderTest, DownloadsAreTakenOnlyAtTheSizeOfAThumbWhateverTheirHeaderAsks) {
  constexpr int kMost = kMaxDecodedSide;
  // Said of the header, before any decoding.
  const char* const kTooLarge = "larger than 4096 pixels on a side";
  const std::vector<Case> cases = {
      {"PNG at the largest side", [] { return Picture(kMost, 1, kPng); }, true, kMost, 1},
      {"PNG a pixel wider", [] { return Picture(kMost + 1, 1, kPng); }, false, 0, 0, kTooLarge},
      {"PNG a pixel taller", [] { return Picture(1, kMost + 1, kPng); }, false, 0, 0, kTooLarge},
      {"JPEG at the largest side", [] { return Picture(kMost, 8, kJpeg); }, true, kMost, 8},
      {"JPEG a pixel wider", [] { return Picture(kMost + 1, 8, kJpeg); }, false, 0, 0, kTooLarge},
      {"BMP at the largest side", [] { return Picture(kMost, 1, kBmp); }, true, kMost, 1},
      {"BMP a pixel taller", [] { return Picture(1, kMost + 1, kBmp); }, false, 0, 0, kTooLarge},
      {"an SVG naming 8000 x 8000 fills the square", [] { return Svg("8000", "8000"); }, true, kSvgBoxSide,
       kSvgBoxSide},
      {"an SVG 25e6 wide keeps its shape in the square", [] { return Svg("25e6", "256"); }, true, kSvgBoxSide, 1},
      {"a small SVG is drawn to the square too", [] { return Svg("100", "50"); }, true, kSvgBoxSide,
       kSvgBoxSide / 2},
      {"a GIF",
       [] {
         const unsigned char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                     ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
         return Bytes(gif, gif + sizeof gif - 1);
       },
       false, 0, 0, "not a PNG, JPEG, BMP or SVG picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.bytes();
    ASSERT_FALSE(bytes.empty());
    std::string error;
    const std::optional<Image> image = DecodeImage(bytes, &error);
    ASSERT_EQ(image.has_value(), c.taken) << error;
    if (!image) {
      EXPECT_NE(error.find(c.why), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->rgba.size(), size_t(c.width) * size_t(c.height) * 4);
  }
}

}  // namespace
}  // namespace wz

// Picture bytes in memory (downloads) decoded with SDL_image into straight
// RGBA rows.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <utility>

#include "platform/render.h"

namespace wz {

namespace {

// A few hundred bytes of a picture file can ask for gigabytes once decoded
// (a PNG or BMP header of 60000 x 60000, an SVG 25e6 wide): the size a
// raster file gives is read from its header first, and an SVG is drawn into
// a box of the game's choosing instead of at the size it names. A GIF is not
// taken: the decoder goes on to the next frame of a damaged one, so no
// header read ahead of it can tell the size it will make.
using Size = std::pair<uint32_t, uint32_t>;  // width, height

uint32_t Big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }
uint32_t Little16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Little32(const uint8_t* p) { return Little16(p + 2) << 16 | Little16(p); }

// PNG: the first chunk is IHDR, width and height first.
std::optional<Size> PngSize(const std::vector<uint8_t>& b) {
  if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  return Size{Big32(&b[16]), Big32(&b[20])};
}

// JPEG: the first frame header (SOF0 to SOF15 but C4, C8 and CC, which are
// other segments) after the segments before it, each skipped by its length.
std::optional<Size> JpegSize(const std::vector<uint8_t>& b) {
  size_t i = 2;  // past the start of image
  while (i + 4 <= b.size()) {
    if (b[i] != 0xFF) return std::nullopt;
    const uint8_t m = b[i + 1];
    if (m == 0xFF) {  // a fill byte
      ++i;
      continue;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {  // markers without a length
      i += 2;
      continue;
    }
    if (m == 0xD9 || m == 0xDA) return std::nullopt;  // the image ends or its data starts: no frame
    const uint32_t length = Big16(&b[i + 2]);
    if (length < 2) return std::nullopt;
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      if (i + 9 > b.size()) return std::nullopt;
      return Size{Big16(&b[i + 7]), Big16(&b[i + 5])};
    }
    i += 2 + length;
  }
  return std::nullopt;
}

// BMP: the header after the file header; an old OS/2 one holds 16-bit sizes.
// A negative height is a picture stored top row first.
std::optional<Size> BmpSize(const std::vector<uint8_t>& b) {
  if (b.size() < 26) return std::nullopt;
  if (Little32(&b[14]) == 12) return Size{Little16(&b[18]), Little16(&b[20])};
  const int32_t height = int32_t(Little32(&b[22]));
  const uint32_t h = height < 0 ? uint32_t(0) - uint32_t(height) : uint32_t(height);
  return Size{Little32(&b[18]), h};
}

bool SaneSize(const std::optional<Size>& s) {
  const auto most = uint32_t(kMaxDecodedSide);
  return s && s->first > 0 && s->second > 0 && s->first <= most && s->second <= most;
}

}  // namespace

std::optional<Image> DecodeImage(const std::vector<uint8_t>& bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Image> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.empty()) return fail("no bytes");
  if (bytes.size() > size_t(INT32_MAX)) return fail("too many bytes");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) return fail(SDL_GetError());
  SDL_Surface* loaded = nullptr;
  std::optional<Size> size;
  bool raster = true;
  if (IMG_isPNG(rw)) size = PngSize(bytes);
  else if (IMG_isJPG(rw)) size = JpegSize(bytes);
  else if (IMG_isBMP(rw)) size = BmpSize(bytes);
  else raster = false;
  if (raster) {
    if (!SaneSize(size)) {
      SDL_RWclose(rw);
      return fail("a picture of no size, or larger than " + std::to_string(kMaxDecodedSide) + " pixels on a side");
    }
    loaded = IMG_Load_RW(rw, 1);
  } else if (IMG_isSVG(rw)) {
    loaded = IMG_LoadSizedSVG_RW(rw, kSvgBoxSide, kSvgBoxSide);
    SDL_RWclose(rw);
  } else {
    SDL_RWclose(rw);
    return fail("not a PNG, JPEG, BMP or SVG picture");
  }
  if (!loaded) return fail(IMG_GetError());
  if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > kMaxDecodedSide || loaded->h > kMaxDecodedSide) {
    SDL_FreeSurface(loaded);
    return fail("a picture of another size than its header gives");
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return fail(SDL_GetError());
  Image image;
  image.width = rgba->w;
  image.height = rgba->h;
  image.rgba.resize(size_t(rgba->w) * size_t(rgba->h) * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image.rgba.data() + size_t(y) * size_t(rgba->w) * 4,
                static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                size_t(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace wz

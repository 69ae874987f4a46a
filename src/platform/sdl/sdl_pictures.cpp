/*
 * Decodes image files and wraps in-memory pixels as textures, which the TextureMaker passed in
 * creates. A file request tries the texture cache first, then the record of failures, and decodes
 * only when neither settles it. In-memory pictures bypass both.
 */
#include "platform/sdl/sdl_pictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>

#include "platform/log.h"

namespace wz::sdl {
namespace {

constexpr size_t kImageCacheSize = 256;

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(), [](char a, char b) {
    return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
  });
}

std::optional<std::filesystem::file_time_type> FileStamp(const std::string& path) {
  std::error_code ec;
  auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return t;
}

}  // namespace

Pictures::Pictures() : images_(kImageCacheSize) {}

TexturePtr Pictures::Load(const std::string& path, int width, int height, TextureMaker& maker) {
  const bool svg = EndsWithNoCase(path, ".svg");
  // Anything but an SVG with two positive sides collapses to 0x0, so a PNG asked for at 64x64 and
  // at 128x128 shares one cache entry.
  if (!svg || width <= 0 || height <= 0) width = height = 0;  // natural size
  const std::string key = path + '\n' + std::to_string(width) + 'x' + std::to_string(height);
  if (TexturePtr* hit = images_.Find(key)) return *hit;

  // Taken before decoding, so a file replaced meanwhile no longer matches the recorded stamp and
  // is tried again. A missing file gives nullopt, which equals nullopt, so it is skipped until it
  // appears.
  auto stamp = FileStamp(path);
  if (auto failed = failedImages_.find(path); failed != failedImages_.end()) {
    if (failed->second == stamp) return nullptr;
  }

  SDL_Surface* surface = nullptr;
  if (svg) {
    if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
      surface = IMG_LoadSizedSVG_RW(rw, width, height);
      SDL_RWclose(rw);
    }
  } else {
    surface = IMG_Load(path.c_str());
  }
  TexturePtr tex = surface ? maker.MakeTexture(surface, path, true) : nullptr;
  if (surface) SDL_FreeSurface(surface);
  if (!tex) {
    // One line per path until a load succeeds: a changed file that fails again only renews its
    // stamp.
    bool first = failedImages_.find(path) == failedImages_.end();
    failedImages_[path] = stamp;
    if (first) log::Error("Cannot load image {}: {}", path, SDL_GetError());
    return nullptr;
  }
  failedImages_.erase(path);
  images_.Put(key, tex);
  return tex;
}

TexturePtr Pictures::FromImage(const Image& image, TextureMaker& maker) {
  // The size_t casts keep the product from overflowing int; a 2x2 picture needs 16 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < size_t(image.width) * size_t(image.height) * 4) {
    log::Error("Cannot make a texture of a {}x{} picture with {} bytes", image.width, image.height,
               image.rgba.size());
    return nullptr;
  }
  // The surface borrows the vector's pixels, so freeing it below leaves them with the image.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                            image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    log::Error("Cannot make a texture of a picture in memory: {}", SDL_GetError());
    return nullptr;
  }
  TexturePtr tex = maker.MakeTexture(surface, "a picture in memory", true);
  SDL_FreeSurface(surface);
  return tex;
}

}  // namespace wz::sdl

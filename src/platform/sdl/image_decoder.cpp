// Picture bytes in memory (downloads) decoded with SDL_image into straight
// RGBA rows.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/render.h"

namespace wz {

std::optional<Image> DecodeImage(const std::vector<uint8_t>& bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Image> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.empty()) return fail("no bytes");
  // SDL takes the length as an int, so larger input must stop before the cast below.
  if (bytes.size() > size_t(INT32_MAX)) return fail("too many bytes");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) return fail(SDL_GetError());
  // The 1 hands `rw` over: SDL_image closes it even when decoding fails, so no path here frees it.
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  if (!loaded) return fail(IMG_GetError());
  // RGBA32 means bytes in R, G, B, A order on either endianness, as Image stores them.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return fail(SDL_GetError());
  Image image;
  image.width = rgba->w;
  image.height = rgba->h;
  image.rgba.resize(size_t(rgba->w) * size_t(rgba->h) * 4);
  SDL_LockSurface(rgba);
  // Surface rows may be padded, so each is copied alone: a picture 3 pixels wide takes 12 bytes
  // per row here, whatever the pitch.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image.rgba.data() + size_t(y) * size_t(rgba->w) * 4,
                static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                size_t(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace wz

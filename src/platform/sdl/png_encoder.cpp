// PNG encoding into memory with SDL_image: its writer takes a stream, so the
// stream here appends to a byte vector.
#include <SDL.h>
#include <SDL_image.h>

#include "platform/render.h"

namespace wz {
namespace {

size_t AppendBytes(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size * count);
  return count;
}

Sint64 StreamSize(SDL_RWops* rw) {
  return Sint64(static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1)->size());
}

// The writer only appends; a seek that asks where it is gets the end.
Sint64 SeekEnd(SDL_RWops* rw, Sint64 offset, int whence) {
  if (offset != 0 || whence == RW_SEEK_SET) return -1;
  return StreamSize(rw);
}

size_t ReadNothing(SDL_RWops*, void*, size_t, size_t) { return 0; }

int CloseStream(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::vector<uint8_t>();
  };
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
    return fail("the image is empty or its size does not match its pixels");
  // SDL_image reads the surface only; the cast does not let it write.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height,
                                         32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return fail(SDL_GetError());
  std::vector<uint8_t> bytes;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    SDL_FreeSurface(surface);
    return fail(SDL_GetError());
  }
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &bytes;
  rw->size = StreamSize;
  rw->seek = SeekEnd;
  rw->read = ReadNothing;
  rw->write = AppendBytes;
  rw->close = CloseStream;
  const bool ok = IMG_SavePNG_RW(surface, rw, /*freedst=*/1) == 0;
  SDL_FreeSurface(surface);
  if (!ok || bytes.empty()) return fail(ok ? "nothing was written" : IMG_GetError());
  return bytes;
}

}  // namespace wz

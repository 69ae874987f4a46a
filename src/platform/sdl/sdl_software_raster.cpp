/*
 * Draws a gathered batch of triangles on the CPU, straight into pixel memory, when SDL's renderer
 * is the software one. Draw picks the destination: the texture being painted, the off-screen
 * surface or the window's surface. Raster then adds size and clip to the pixel layout and runs the
 * triangles. A false result means nothing was drawn, and the renderer's Flush passes the same
 * batch to SDL_RenderGeometry instead.
 */
#include "platform/sdl/sdl_software_raster.h"

namespace wz::sdl {

bool SoftwareRaster::Draw(const Batch& batch) {
  // A textured batch needs the copy of the pixels kept in memory; without one, SDL has to draw it.
  if (!out_.software || (batch.owner && !batch.owner->pixels())) return false;
  RasterTexture tex;
  if (batch.owner) {
    const SDL_Surface* src = batch.owner->pixels();
    // SDL counts pitch in bytes, the rasteriser in 32-bit pixels: 1024 bytes are 256 pixels.
    tex = {static_cast<const uint32_t*>(src->pixels), src->pitch / 4, src->w, src->h};
  }
  const RasterTexture* texture = batch.owner ? &tex : nullptr;
  // Commands SDL still holds queued must reach the pixels first, or earlier shapes would land on
  // top of these triangles.
  out_.report.Check(SDL_RenderFlush(out_.r), "flush");
  if (SDL_Texture* painted = SDL_GetRenderTarget(out_.r)) {
    return out_.paintingOver && IntoTexture(batch, painted, texture);
  }
  SDL_Surface* surface = out_.target;
  if (!surface) {
    SDL_Window* window = SDL_RenderGetWindow(out_.r);
    surface = window ? SDL_GetWindowSurface(window) : nullptr;
  }
  RasterTarget layout;
  if (!surface || !surface->format || !RasterLayoutOf(*surface->format, layout)) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  Raster(batch, layout, static_cast<uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4,
         texture);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return true;
}

void SoftwareRaster::Raster(const Batch& batch, RasterTarget layout, uint32_t* pixels, int w, int h, int pitch,
                            const RasterTexture* texture) {
  layout.pixels = pixels;
  layout.width = w;
  layout.height = h;
  layout.pitch = pitch;
  layout.clip = ClipOr({0, 0, w, h});
  RasterTriangles(layout, texture, batch.verts.data(), batch.idx.data(), int(batch.idx.size()), out_.replacing);
}

// Reads the whole texture back, draws over the copy and uploads it again, so the cost of each
// batch grows with the texture's size.
bool SoftwareRaster::IntoTexture(const Batch& batch, SDL_Texture* painted, const RasterTexture* texture) {
  int w = 0, h = 0;
  if (SDL_QueryTexture(painted, nullptr, nullptr, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  paintPixels_.resize(size_t(w) * size_t(h));
  if (SDL_RenderReadPixels(out_.r, nullptr, SDL_PIXELFORMAT_ARGB8888, paintPixels_.data(), w * 4) != 0)
    return false;
  Raster(batch, RasterTarget{}, paintPixels_.data(), w, h, w, texture);  // ARGB8888 as the defaults say
  out_.report.Check(SDL_UpdateTexture(painted, nullptr, paintPixels_.data(), w * 4), "update a painted texture");
  return true;
}

// Asking whether a clip is enabled tells "no clip" from an empty one, which must let nothing
// through.
SDL_Rect SoftwareRaster::ClipOr(SDL_Rect whole) const {
  if (!SDL_RenderIsClipEnabled(out_.r)) return whole;
  SDL_Rect clip;
  SDL_RenderGetClipRect(out_.r, &clip);
  return clip;
}

}  // namespace wz::sdl

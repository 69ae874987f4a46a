#pragma once
// The SDL renderer's software path (SDL only): SDL's software renderer draws
// each blended triangle through a scratch surface, so on it our own
// rasteriser (triangle_raster.h) draws the gathered triangles straight into
// the output's pixels, or into those of a texture being painted.
#include <cstdint>
#include <vector>

#include "platform/sdl/sdl_output.h"
#include "platform/sdl/triangle_raster.h"

namespace wz::sdl {

class SoftwareRaster {
 public:
  explicit SoftwareRaster(Output& out) : out_(out) {}
  // Draws `batch` where SDL's software renderer would: onto its output (a
  // window's surface or the off-screen one) after what SDL has queued, or
  // into a texture being painted, whose pixels go out and back. False when
  // it cannot (another renderer, a texture without kept pixels, a render
  // target set from outside a paint): then SDL draws it.
  bool Draw(const Batch& batch);

 private:
  // The batch into w x h pixels laid out as `layout` says, inside the clip.
  void Raster(const Batch& batch, RasterTarget layout, uint32_t* pixels, int w, int h, int pitch,
              const RasterTexture* texture);
  bool IntoTexture(const Batch& batch, SDL_Texture* painted, const RasterTexture* texture);
  SDL_Rect ClipOr(SDL_Rect whole) const;

  Output& out_;
  std::vector<uint32_t> paintPixels_;  // scratch: a painted texture's pixels while we draw
};

}  // namespace wz::sdl

#pragma once
// Our own triangle rasteriser for the software renderer. SDL's software
// renderer draws each blended triangle through a scratch surface of its
// bounding box, so a field of moving animals (128 triangles each) costs tens
// of milliseconds; this one walks each triangle's rows once and blends its
// pixels straight into the picture.
//
// Pixels are sampled at their centres with the top-left fill rule, so two
// triangles that share an edge cover each pixel along it exactly once: no
// seam and no doubly blended line. Textures are sampled nearest, clamped at
// the edges, and tinted by the vertex colours (interpolated when they differ).
// Blending is SDL_BLENDMODE_BLEND (colour over colour by the source alpha,
// alpha as source plus what shows through) with the rounding of SDL's own
// picture copies.
#include <SDL.h>

#include <cstdint>

namespace wz {

// A 32-bit picture with 8-bit channels at these bit shifts; alphaShift < 0
// when the picture has no alpha.
struct RasterTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;  // pixels per row
  int width = 0, height = 0;
  int redShift = 16, greenShift = 8, blueShift = 0, alphaShift = 24;
  SDL_Rect clip{0, 0, 0, 0};  // only these pixels are touched (within the picture)
};

// A texture's pixels as ARGB8888 with straight alpha.
struct RasterTexture {
  const uint32_t* pixels = nullptr;
  int pitch = 0;  // pixels per row
  int width = 0, height = 0;
};

// The channel shifts of a surface's format; false when it is not a 32-bit
// format with 8-bit channels (then the caller draws another way).
bool RasterLayoutOf(const SDL_PixelFormat& format, RasterTarget& target);

// Draws the triangles given by every three indices (a texture's uv in 0..1;
// no texture: the vertex colours alone). With `replace` the triangles' pixels
// replace the picture's, alpha and all, as SDL_BLENDMODE_NONE does.
void RasterTriangles(const RasterTarget& target, const RasterTexture* texture, const SDL_Vertex* vertices,
                     const int* indices, int indexCount, bool replace = false);

}  // namespace wz

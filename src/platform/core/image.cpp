/*
 * Reads one pixel from row-major RGBA bytes as floats from 0 to 1, giving transparent black
 * outside the image.
 */
#include "platform/render.h"

namespace wz {

Color Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
  if (i + 3 >= rgba.size()) return {0, 0, 0, 0};
  return {rgba[i] / 255.f, rgba[i + 1] / 255.f, rgba[i + 2] / 255.f, rgba[i + 3] / 255.f};
}

}  // namespace wz

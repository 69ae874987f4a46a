#pragma once
// The SDL renderer's pictures (SDL only): SVG rasterised at the size asked
// for, other files at their own size, pictures in memory, and the cache of
// their textures by path and size.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/render.h"
#include "platform/sdl/lru_cache.h"
#include "platform/sdl/sdl_output.h"

namespace wz::sdl {

class Pictures {
 public:
  Pictures();
  TexturePtr Load(const std::string& path, int width, int height, TextureMaker& maker);
  TexturePtr FromImage(const Image& image, TextureMaker& maker);
  // Drops the cached textures (before their renderer goes).
  void Clear() { images_.Clear(); }

 private:
  LruCache<TexturePtr> images_;
  // A file that failed stays failed until it changes (a download may replace
  // it), so a broken picture costs nothing per frame.
  std::unordered_map<std::string, std::optional<std::filesystem::file_time_type>> failedImages_;
};

}  // namespace wz::sdl

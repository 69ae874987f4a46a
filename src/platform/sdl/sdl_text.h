#pragma once
// The SDL renderer's text (SDL only): the game's two fonts at every size
// asked for, texts laid out in centred lines and rendered white, and the
// cached textures and measures of them.
#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/render.h"
#include "platform/sdl/lru_cache.h"
#include "platform/sdl/sdl_output.h"

namespace wz::sdl {

class Text {
 public:
  // fontDir holds DejaVuSans.ttf and DejaVuSans-Bold.ttf.
  Text(std::string fontDir, Reporter& report);
  // The fonts close, then the font library.
  ~Text();
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  TexturePtr Render(const std::string& utf8, int pixelSize, FontWeight weight, TextureMaker& maker);
  // Layout measures the same texts every frame: measures are cached as the
  // rendered texts are.
  Vec2 Measure(const std::string& utf8, int pixelSize, FontWeight weight);

 private:
  using FontPtr = std::shared_ptr<TTF_Font>;
  TTF_Font* Font(int pixelSize, FontWeight weight);
  int LineWidth(TTF_Font* font, const std::string& line);
  // One white surface for all lines, each line centred; null when nothing
  // would be visible.
  SDL_Surface* RenderLines(TTF_Font* font, const std::vector<std::string>& lines);

  std::string fontDir_;
  Reporter& report_;
  bool ready_ = false;
  LruCache<TexturePtr> texts_;
  LruCache<Vec2> measures_;
  std::vector<uint8_t> fontBytes_[2];  // each weight's font file; outlives its fonts
  LruCache<FontPtr> fonts_;
  std::unordered_set<std::string> failedFonts_;
};

}  // namespace wz::sdl

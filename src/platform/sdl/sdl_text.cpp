/*
 * Turns UTF-8 text into textures and sizes through three bounded caches: rendered texts, measures
 * and open fonts. Render and Measure look their key up first; on a miss both get a font, split the
 * text into lines and store the result. Both take widths from LineWidth and heights from
 * TextHeight, so a multi-line texture has the measured size. Failures are not stored, so a later
 * call tries again.
 */
#include "platform/sdl/sdl_text.h"

#include <algorithm>

#include "platform/log.h"

namespace wz::sdl {
namespace {

constexpr size_t kTextCacheSize = 512;
constexpr size_t kMeasureCacheSize = 2048;
constexpr size_t kFontCacheSize = 128;  // sizes; a punched label passes through many

// Breaks at each newline and drops one carriage return before it: "a\r\nb" gives "a" and "b".
// Empty text gives one empty line, and a trailing newline adds an empty last line, so the result
// is never empty.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The numbers come before the text, so colons inside the text cannot make two keys equal.
std::string TextKey(const std::string& utf8, int size, FontWeight weight) {
  return std::to_string(int(weight)) + ':' + std::to_string(size) + ':' + utf8;
}

// The last line takes the font's full height, not the line skip: three lines with skip 28 and
// height 30 need 2 * 28 + 30 = 86 pixels.
int TextHeight(TTF_Font* font, int lines) { return (lines - 1) * TTF_FontLineSkip(font) + TTF_FontHeight(font); }

}  // namespace

Text::Text(std::string fontDir, Reporter& report)
    : fontDir_(std::move(fontDir)),
      report_(report),
      texts_(kTextCacheSize),
      measures_(kMeasureCacheSize),
      fonts_(kFontCacheSize) {
  ready_ = TTF_Init() == 0;
  if (!ready_) log::Error("Cannot start the font library: {}", TTF_GetError());
}

Text::~Text() {
  // Cached fonts must close while the library still runs, so both caches empty before TTF_Quit.
  texts_.Clear();
  fonts_.Clear();
  if (ready_) TTF_Quit();
}

TexturePtr Text::Render(const std::string& utf8, int pixelSize, FontWeight weight, TextureMaker& maker) {
  const std::string key = TextKey(utf8, pixelSize, weight);
  if (TexturePtr* hit = texts_.Find(key)) return *hit;
  TTF_Font* font = Font(pixelSize, weight);
  if (!font) return nullptr;
  SDL_Surface* surface = RenderLines(font, SplitLines(utf8));
  if (!surface) return nullptr;  // nothing visible (empty text) or an error already logged
  TexturePtr tex = maker.MakeTexture(surface, "text", false);
  SDL_FreeSurface(surface);
  if (tex) texts_.Put(key, tex);
  return tex;
}

Vec2 Text::Measure(const std::string& utf8, int pixelSize, FontWeight weight) {
  const std::string key = TextKey(utf8, pixelSize, weight);
  if (Vec2* hit = measures_.Find(key)) return *hit;
  TTF_Font* font = Font(pixelSize, weight);
  if (!font) return {};
  auto lines = SplitLines(utf8);
  int widest = 0;
  for (const auto& line : lines) widest = std::max(widest, LineWidth(font, line));
  // Empty text measures zero wide but one line high, although Render returns null for it.
  const Vec2 size{float(widest), float(TextHeight(font, int(lines.size())))};
  measures_.Put(key, size);
  return size;
}

// The returned pointer is borrowed from the font cache: use it before asking for another font,
// which may push this one out and close it.
TTF_Font* Text::Font(int pixelSize, FontWeight weight) {
  if (!ready_) return nullptr;
  pixelSize = std::max(1, pixelSize);
  const std::string key = std::to_string(int(weight)) + ':' + std::to_string(pixelSize);
  if (FontPtr* hit = fonts_.Find(key)) return hit->get();
  const std::string path = fontDir_ + (weight == FontWeight::Bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  // A growing label asks for a new size every frame: each size opens the
  // font from its bytes in memory, not from the disk.
  std::vector<uint8_t>& bytes = fontBytes_[int(weight)];
  if (bytes.empty()) {
    size_t size = 0;
    if (void* data = SDL_LoadFile(path.c_str(), &size)) {
      bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      SDL_free(data);
    }
  }
  // SDL reads these bytes in place without copying, so the vector must stay unchanged while a font
  // made from it is open; it is filled only while empty.
  SDL_RWops* rw = bytes.empty() ? nullptr : SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  // The 1 hands the stream to SDL_ttf, which closes it even when opening fails.
  TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
  if (!font) {
    // Failures are remembered by path, so a missing file logs once, not once per size.
    if (failedFonts_.insert(path).second)
      log::Error("Cannot open font {}: {}", path, rw ? TTF_GetError() : SDL_GetError());
    return nullptr;
  }
  // SDL_ttf shapes with HarfBuzz where it has it (the desktop), which does
  // not kern this font, and kerns from the font's own table where it has
  // not (the browser build): off, texts measure and look alike on both.
  TTF_SetFontKerning(font, 0);
  fonts_.Put(key, FontPtr(font, TTF_CloseFont));
  return font;
}

int Text::LineWidth(TTF_Font* font, const std::string& line) {
  if (line.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) {
    report_.Once(std::string("Cannot measure text: ") + TTF_GetError());
    return 0;
  }
  return w;
}

// The caller frees the surface. A single line is returned as rendered, without a canvas.
SDL_Surface* Text::RenderLines(TTF_Font* font, const std::vector<std::string>& lines) {
  const SDL_Color white{255, 255, 255, 255};
  if (lines.size() == 1) {
    if (lines[0].empty()) return nullptr;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, lines[0].c_str(), white);
    if (!s) report_.Once(std::string("Cannot render text: ") + TTF_GetError());
    return s;
  }
  int widest = 0;
  for (const auto& line : lines) widest = std::max(widest, LineWidth(font, line));
  if (widest == 0) return nullptr;
  SDL_Surface* canvas =
      SDL_CreateRGBSurfaceWithFormat(0, widest, TextHeight(font, int(lines.size())), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!canvas) {
    report_.Once(std::string("Cannot make a text surface: ") + SDL_GetError());
    return nullptr;
  }
  SDL_FillRect(canvas, nullptr, 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty line still takes up its height, since the row below comes from the index.
    if (lines[i].empty()) continue;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, lines[i].c_str(), white);
    if (!s) {
      report_.Once(std::string("Cannot render text: ") + TTF_GetError());
      continue;
    }
    // Copy, not blend: blending onto the transparent canvas would darken
    // the glyphs' soft edges.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    // Centred in the widest line: 60 pixels within 100 start at x = 20.
    SDL_Rect dst{(widest - s->w) / 2, int(i) * TTF_FontLineSkip(font), s->w, s->h};
    if (SDL_BlitSurface(s, nullptr, canvas, &dst) != 0)
      report_.Once(std::string("Cannot compose text lines: ") + SDL_GetError());
    SDL_FreeSurface(s);
  }
  return canvas;
}

}  // namespace wz::sdl

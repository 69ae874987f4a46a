#include "platform/sdl/sdl_renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/log.h"
#include "platform/sdl/lru_cache.h"
#include "platform/sdl/triangle_raster.h"

namespace wz {
namespace {

constexpr size_t kImageCacheSize = 256;
constexpr size_t kTextCacheSize = 512;
constexpr size_t kMeasureCacheSize = 2048;
constexpr size_t kFontCacheSize = 128;  // sizes; a punched label passes through many
// Draw-call errors repeat every frame; past this many distinct ones we stop
// remembering which were already reported.
constexpr size_t kMaxRememberedErrors = 64;
// How far (in pixels) a drawn rounded corner may stray from its true arc.
constexpr float kArcTolerance = 0.25f;

Uint8 ToByte(float v) { return Uint8(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(), [](char a, char b) {
    return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
  });
}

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

// The OpenGL driver's own name ("llvmpipe (LLVM 15.0.6, 256 bits)"); empty
// for other renderers. SDL's OpenGL renderers keep their context current.
std::string OpenGlDriver(const SDL_RendererInfo& info) {
  if (std::strncmp(info.name, "opengl", 6) != 0 || !SDL_GL_GetCurrentContext()) return "";
  using GetString = const unsigned char*(SDLCALL*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// What a texture needs of its renderer: drawing gathered with the texture
// must go out before the texture goes.
class TextureOwner {
 public:
  virtual void Releasing(SDL_Texture* tex) = 0;

 protected:
  ~TextureOwner() = default;
};

// Owns an SDL texture while its renderer lives; SDL frees the textures of a
// destroyed renderer itself, so a texture that outlives it must not.
class SdlTexture final : public Texture {
 public:
  SdlTexture(SDL_Texture* tex, int w, int h, std::weak_ptr<TextureOwner*> owner,
             SurfacePtr pixels = SurfacePtr(nullptr, SDL_FreeSurface))
      : tex_(tex), w_(w), h_(h), owner_(std::move(owner)), pixels_(std::move(pixels)) {}
  ~SdlTexture() override {
    if (auto owner = owner_.lock()) {
      (*owner)->Releasing(tex_);
      SDL_DestroyTexture(tex_);
    }
  }
  SdlTexture(const SdlTexture&) = delete;
  SdlTexture& operator=(const SdlTexture&) = delete;
  int width() const override { return w_; }
  int height() const override { return h_; }
  SDL_Texture* sdl() const { return tex_; }
  // The picture's pixels as ARGB8888, kept beside the texture where our own
  // rasteriser draws meshes with it; null otherwise.
  const SDL_Surface* pixels() const { return pixels_.get(); }

 private:
  SDL_Texture* tex_;
  int w_, h_;
  std::weak_ptr<TextureOwner*> owner_;
  SurfacePtr pixels_;
};

using FontPtr = std::shared_ptr<TTF_Font>;

class SdlRenderer final : public Renderer, private TextureOwner {
 public:
  SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, std::string fontDir)
      : r_(renderer), target_(target), fontDir_(std::move(fontDir)) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    if (SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND) != 0)
      log::Error("Cannot set the blend mode: {}", SDL_GetError());
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
      log::Warning("PNG support is not available: {}", IMG_GetError());
    ttfReady_ = TTF_Init() == 0;
    if (!ttfReady_) log::Error("Cannot start the font library: {}", TTF_GetError());
  }

  ~SdlRenderer() override {
    images_.Clear();
    texts_.Clear();
    fonts_.Clear();
    if (ttfReady_) TTF_Quit();
    alive_.reset();
    SDL_DestroyRenderer(r_);
    if (target_) SDL_FreeSurface(target_);
  }

  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  std::string name() const override {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(r_, &info) == 0 ? info.name : "unknown";
  }
  int width() const override { return OutputSize().first; }
  int height() const override { return OutputSize().second; }

  void Clear(Color c) override {
    Flush();
    SDL_Color k = ToSdl(c);
    Check(SDL_SetRenderDrawColor(r_, k.r, k.g, k.b, k.a), "set the draw colour");
    Check(SDL_RenderClear(r_), "clear");
  }

  void Present() override {
    Flush();
    if (target_) Check(SDL_RenderFlush(r_), "flush");
    else SDL_RenderPresent(r_);
  }

  void DrawTexture(const Texture& tex, RectF dst, float angleDegrees, Color tint) override {
    auto* t = dynamic_cast<const SdlTexture*>(&tex);
    if (!t) {
      ReportOnce("Cannot draw a texture that this renderer did not make");
      return;
    }
    if (tint.a <= 0 || dst.w == 0 || dst.h == 0) return;
    Flush();
    // A negative size mirrors the picture about its centre.
    int flip = SDL_FLIP_NONE;
    if (dst.w < 0) {
      dst.x += dst.w;
      dst.w = -dst.w;
      flip |= SDL_FLIP_HORIZONTAL;
    }
    if (dst.h < 0) {
      dst.y += dst.h;
      dst.h = -dst.h;
      flip |= SDL_FLIP_VERTICAL;
    }
    SDL_Color k = ToSdl(tint);
    Check(SDL_SetTextureColorMod(t->sdl(), k.r, k.g, k.b), "tint a texture");
    Check(SDL_SetTextureAlphaMod(t->sdl(), k.a), "fade a texture");
    SDL_FRect rect{dst.x, dst.y, dst.w, dst.h};
    if (replacing_) Check(SDL_SetTextureBlendMode(t->sdl(), SDL_BLENDMODE_NONE), "set the blend mode");
    // SDL turns clockwise on screen. An upright picture takes the plain copy:
    // the software renderer's turning copy goes through a scratch surface.
    if (angleDegrees == 0 && flip == SDL_FLIP_NONE)
      Check(SDL_RenderCopyF(r_, t->sdl(), nullptr, &rect), "draw a texture");
    else
      Check(SDL_RenderCopyExF(r_, t->sdl(), nullptr, &rect, -double(angleDegrees), nullptr,
                              SDL_RendererFlip(flip)),
            "draw a texture");
    if (replacing_) Check(SDL_SetTextureBlendMode(t->sdl(), SDL_BLENDMODE_BLEND), "set the blend mode");
  }

  void DrawOpaque(const Texture& tex, RectF dst) override {
    auto* t = dynamic_cast<const SdlTexture*>(&tex);
    if (!t) {
      ReportOnce("Cannot draw a texture that this renderer did not make");
      return;
    }
    Flush();
    Check(SDL_SetTextureColorMod(t->sdl(), 255, 255, 255), "tint a texture");
    Check(SDL_SetTextureAlphaMod(t->sdl(), 255), "fade a texture");
    Check(SDL_SetTextureBlendMode(t->sdl(), SDL_BLENDMODE_NONE), "set the blend mode");
    SDL_FRect rect{dst.x, dst.y, dst.w, dst.h};
    Check(SDL_RenderCopyF(r_, t->sdl(), nullptr, &rect), "draw a texture");
    Check(SDL_SetTextureBlendMode(t->sdl(), SDL_BLENDMODE_BLEND), "set the blend mode");
  }

  void DrawGeometry(const Texture* tex, const std::vector<Vertex>& vertices,
                    const std::vector<int>& indices) override {
    const SdlTexture* own = nullptr;
    if (tex) {
      own = dynamic_cast<const SdlTexture*>(tex);
      if (!own) {
        ReportOnce("Cannot draw a mesh with a texture that this renderer did not make");
        return;
      }
    }
    if (vertices.empty()) return;
    Batch(own);
    const int base = int(batchVerts_.size());
    for (const Vertex& v : vertices)
      batchVerts_.push_back({{v.pos.x, v.pos.y}, ToSdl(v.color), {v.uv.x, v.uv.y}});
    if (indices.empty()) {
      for (int i = 0; i < int(vertices.size()); ++i) batchIdx_.push_back(base + i);
    } else {
      for (int i : indices) batchIdx_.push_back(base + i);
    }
  }

  void FillRect(RectF r, Color c) override {
    Flush();
    SDL_Color k = ToSdl(c);
    Check(SDL_SetRenderDrawColor(r_, k.r, k.g, k.b, k.a), "set the draw colour");
    SDL_FRect rect{r.x, r.y, r.w, r.h};
    Check(SDL_RenderFillRectF(r_, &rect), "fill a rectangle");
  }

  void FillRoundedRect(RectF r, float radius, Color c) override {
    if (r.w < 0) {
      r.x += r.w;
      r.w = -r.w;
    }
    if (r.h < 0) {
      r.y += r.h;
      r.h = -r.h;
    }
    radius = std::min(radius, std::min(r.w, r.h) * 0.5f);
    if (radius < 0.5f) {
      FillRect(r, c);
      return;
    }
    // Enough steps round each corner that the outline strays a quarter of a
    // pixel at most from the true arc: the shadows and panels of the
    // interface are many rounded rectangles, and each triangle costs.
    const float step = 2 * std::acos(std::max(0.f, 1 - kArcTolerance / radius));
    const int segments = std::clamp(int(std::ceil(1.5707963f / std::max(step, 1e-3f))), 2, 16);
    rows_.clear();
    // The top corners' arcs from the top edge down, then the bottom ones.
    const float pi = 3.14159265358979f;
    for (int i = 0; i <= segments; ++i) {
      float a = (pi * 0.5f) * float(i) / float(segments);
      float inset = radius * (1 - std::sin(a));
      rows_.push_back({r.y + radius * (1 - std::cos(a)), r.x + inset, r.x + r.w - inset});
    }
    for (int i = segments; i >= 0; --i) {
      float a = (pi * 0.5f) * float(i) / float(segments);
      float inset = radius * (1 - std::sin(a));
      rows_.push_back({r.y + r.h - radius * (1 - std::cos(a)), r.x + inset, r.x + r.w - inset});
    }
    FillRows(c);
  }

  void FillCircle(Vec2 center, float radius, Color c) override {
    if (radius <= 0) return;
    const int segments = std::clamp(int(radius * 0.75f) + 12, 16, 160);
    rows_.clear();
    // Rows from the top to the bottom: the same outline as `segments` points
    // round the rim.
    const int half = segments / 2;
    const float step = 3.14159265358979f / float(half);
    for (int i = 0; i <= half; ++i) {
      float a = float(i) * step;
      float w = std::sin(a) * radius;
      rows_.push_back({center.y - std::cos(a) * radius, center.x - w, center.x + w});
    }
    FillRows(c);
  }

  void DrawLine(Vec2 a, Vec2 b, float thickness, Color c) override {
    Vec2 d = b - a;
    float len = d.Length();
    if (len <= 0 || thickness <= 0) return;
    Vec2 n = Vec2(-d.y, d.x) * (thickness * 0.5f / len);
    SDL_Color k = ToSdl(c);
    Batch(nullptr);
    const int base = int(batchVerts_.size());
    batchVerts_.push_back({{a.x + n.x, a.y + n.y}, k, {0, 0}});
    batchVerts_.push_back({{b.x + n.x, b.y + n.y}, k, {0, 0}});
    batchVerts_.push_back({{b.x - n.x, b.y - n.y}, k, {0, 0}});
    batchVerts_.push_back({{a.x - n.x, a.y - n.y}, k, {0, 0}});
    for (int i : {0, 1, 2, 0, 2, 3}) batchIdx_.push_back(base + i);
  }

  bool meshesAreCostly() const override { return software_; }

  TexturePtr PaintTexture(int width, int height, const std::function<void()>& paint, bool replace) override {
    if (width <= 0 || height <= 0) return nullptr;
    Flush();
    SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!t) {
      ReportOnce(std::string("Cannot make a texture to draw into: ") + SDL_GetError());
      return nullptr;
    }
    auto tex = std::make_shared<SdlTexture>(t, width, height, alive_);
    Check(SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND), "set a texture's blend mode");
    // SDL keeps the output's viewport and clip aside while a texture is the target.
    SDL_Texture* before = SDL_GetRenderTarget(r_);
    const auto output = OutputSize();
    if (SDL_SetRenderTarget(r_, t) != 0) {
      ReportOnce(std::string("Cannot draw into a texture: ") + SDL_GetError());
      return nullptr;
    }
    // The size of the output still counts for the layout maths of the painting.
    const auto outer = paintingOver_;
    const bool outerReplace = replacing_;
    paintingOver_ = output;
    replacing_ = replace;
    Check(SDL_SetRenderDrawColor(r_, 0, 0, 0, 0), "set the draw colour");
    Check(SDL_RenderClear(r_), "clear");
    if (replace) Check(SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE), "set the blend mode");
    paint();
    Flush();
    if (replace) Check(SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND), "set the blend mode");
    paintingOver_ = outer;
    replacing_ = outerReplace;
    Check(SDL_SetRenderTarget(r_, before), "draw into the output again");
    return tex;
  }

  void SetClip(std::optional<RectF> clip) override {
    Flush();
    if (!clip) {
      Check(SDL_RenderSetClipRect(r_, nullptr), "clear the clip");
      return;
    }
    // Whole pixels that the rectangle touches.
    int x0 = int(std::floor(clip->x)), y0 = int(std::floor(clip->y));
    int x1 = int(std::ceil(clip->x + clip->w)), y1 = int(std::ceil(clip->y + clip->h));
    SDL_Rect rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    Check(SDL_RenderSetClipRect(r_, &rect), "set the clip");
  }

  TexturePtr LoadImage(const std::string& path, int width, int height) override {
    const bool svg = EndsWithNoCase(path, ".svg");
    if (!svg || width <= 0 || height <= 0) width = height = 0;  // natural size
    const std::string key = path + '\n' + std::to_string(width) + 'x' + std::to_string(height);
    if (TexturePtr* hit = images_.Find(key)) return *hit;

    // A file that failed stays failed until it changes (a download may
    // replace it), so a broken picture costs nothing per frame.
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
    TexturePtr tex = surface ? MakeTexture(surface, path, true) : nullptr;
    if (surface) SDL_FreeSurface(surface);
    if (!tex) {
      bool first = failedImages_.find(path) == failedImages_.end();
      failedImages_[path] = stamp;
      if (first) log::Error("Cannot load image {}: {}", path, SDL_GetError());
      return nullptr;
    }
    failedImages_.erase(path);
    images_.Put(key, tex);
    return tex;
  }

  TexturePtr CreateTexture(const Image& image) override {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < size_t(image.width) * size_t(image.height) * 4) {
      log::Error("Cannot make a texture of a {}x{} picture with {} bytes", image.width, image.height,
                 image.rgba.size());
      return nullptr;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.rgba.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
      log::Error("Cannot make a texture of a picture in memory: {}", SDL_GetError());
      return nullptr;
    }
    TexturePtr tex = MakeTexture(surface, "a picture in memory", true);
    SDL_FreeSurface(surface);
    return tex;
  }

  TexturePtr RenderText(const std::string& utf8, int pixelSize, FontWeight weight) override {
    const std::string key = TextKey(utf8, pixelSize, weight);
    if (TexturePtr* hit = texts_.Find(key)) return *hit;
    TTF_Font* font = Font(pixelSize, weight);
    if (!font) return nullptr;
    SDL_Surface* surface = RenderLines(font, SplitLines(utf8));
    if (!surface) return nullptr;  // nothing visible (empty text) or an error already logged
    TexturePtr tex = MakeTexture(surface, "text");
    SDL_FreeSurface(surface);
    if (tex) texts_.Put(key, tex);
    return tex;
  }

  // Layout measures the same texts every frame: measures are cached as the
  // rendered texts are.
  Vec2 MeasureText(const std::string& utf8, int pixelSize, FontWeight weight) override {
    const std::string key = TextKey(utf8, pixelSize, weight);
    if (Vec2* hit = measures_.Find(key)) return *hit;
    TTF_Font* font = Font(pixelSize, weight);
    if (!font) return {};
    auto lines = SplitLines(utf8);
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, LineWidth(font, line));
    const Vec2 size{float(widest), float(TextHeight(font, int(lines.size())))};
    measures_.Put(key, size);
    return size;
  }

  bool SavePng(const std::string& path) override {
    auto [w, h] = OutputSize();
    if (w <= 0 || h <= 0) {
      log::Error("Cannot save {}: the renderer has no output", path);
      return false;
    }
    Flush();
    SDL_RenderFlush(r_);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shot) {
      log::Error("Cannot save {}: {}", path, SDL_GetError());
      return false;
    }
    bool ok = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0;
    if (!ok) log::Error("Cannot read the frame for {}: {}", path, SDL_GetError());
    if (ok && IMG_SavePNG(shot, path.c_str()) != 0) {
      log::Error("Cannot save {}: {}", path, IMG_GetError());
      ok = false;
    }
    SDL_FreeSurface(shot);
    return ok;
  }

  TexturePtr MakeRenderTarget(int width, int height) override {
    if (width <= 0 || height <= 0) {
      log::Error("Cannot make a render target of {} x {}", width, height);
      return nullptr;
    }
    if (!SDL_RenderTargetSupported(r_)) {
      log::Error("This renderer cannot draw into textures");
      return nullptr;
    }
    SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!t) {
      log::Error("Cannot make a {} x {} render target: {}", width, height, SDL_GetError());
      return nullptr;
    }
    auto target = std::make_shared<SdlTexture>(t, width, height, alive_);
    // A fresh texture holds whatever the driver left there.
    SDL_Texture* was = SDL_GetRenderTarget(r_);
    if (SDL_SetRenderTarget(r_, t) != 0 || SDL_SetRenderDrawColor(r_, 0, 0, 0, 0) != 0 ||
        SDL_RenderClear(r_) != 0) {
      log::Error("Cannot clear a render target: {}", SDL_GetError());
      SDL_SetRenderTarget(r_, was);
      return nullptr;
    }
    SDL_SetRenderTarget(r_, was);
    Check(SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND), "set a target's blend mode");
    return target;
  }

  bool SetRenderTarget(const Texture* target) override {
    SDL_Texture* t = nullptr;
    if (target) {
      auto* own = dynamic_cast<const SdlTexture*>(target);
      if (!own) {
        log::Error("Cannot draw into a texture that this renderer did not make");
        return false;
      }
      t = own->sdl();
    }
    if (SDL_SetRenderTarget(r_, t) != 0) {
      log::Error("Cannot change the render target: {}", SDL_GetError());
      return false;
    }
    return true;
  }

  std::optional<Image> ReadTarget(const Texture& target) override {
    auto* own = dynamic_cast<const SdlTexture*>(&target);
    if (!own) {
      log::Error("Cannot read a texture that this renderer did not make");
      return std::nullopt;
    }
    SDL_Texture* was = SDL_GetRenderTarget(r_);
    if (was != own->sdl() && SDL_SetRenderTarget(r_, own->sdl()) != 0) {
      log::Error("Cannot read a render target: {}", SDL_GetError());
      return std::nullopt;
    }
    Image image;
    image.width = target.width();
    image.height = target.height();
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    const bool ok =
        SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4) == 0;
    if (!ok) log::Error("Cannot read a render target: {}", SDL_GetError());
    if (was != own->sdl()) SDL_SetRenderTarget(r_, was);
    if (!ok) return std::nullopt;
    Unpremultiply(image);
    return image;
  }

  Color ReadPixel(int x, int y) override {
    auto [w, h] = OutputSize();
    if (x < 0 || y < 0 || x >= w || y >= h) return {0, 0, 0, 0};
    Flush();
    SDL_RenderFlush(r_);
    SDL_Rect rect{x, y, 1, 1};
    Uint8 px[4] = {};
    if (SDL_RenderReadPixels(r_, &rect, SDL_PIXELFORMAT_RGBA32, px, 4) != 0) {
      ReportOnce(std::string("Cannot read a pixel: ") + SDL_GetError());
      return {0, 0, 0, 0};
    }
    return {px[0] / 255.f, px[1] / 255.f, px[2] / 255.f, px[3] / 255.f};
  }

 private:
  // The render target's size while one is set.
  std::pair<int, int> OutputSize() const {
    if (paintingOver_) return *paintingOver_;  // SDL would give the texture's
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r_, &w, &h) != 0) return {0, 0};
    return {w, h};
  }

  void Check(int rc, const char* what) {
    if (rc != 0) ReportOnce(std::string("Cannot ") + what + ": " + SDL_GetError());
  }

  void ReportOnce(const std::string& message) {
    if (reported_.count(message)) return;
    if (reported_.size() < kMaxRememberedErrors) reported_.insert(message);
    log::Error(message);
  }

  // Blending over a transparent pixel leaves colour times coverage.
  static void Unpremultiply(Image& image) {
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
      const unsigned a = image.rgba[i + 3];
      if (a == 255) continue;
      for (size_t c = 0; c < 3; ++c)
        image.rgba[i + c] = a == 0 ? 0 : Uint8(std::min(255u, (image.rgba[i + c] * 255u + a / 2) / a));
    }
  }

  static std::optional<std::filesystem::file_time_type> FileStamp(const std::string& path) {
    std::error_code ec;
    auto t = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return t;
  }

  static std::string TextKey(const std::string& utf8, int size, FontWeight weight) {
    return std::to_string(int(weight)) + ':' + std::to_string(size) + ':' + utf8;
  }

  // Pictures that meshes may use keep their pixels for our own rasteriser
  // when SDL's software renderer draws (`forMeshes`); text never goes on a mesh.
  TexturePtr MakeTexture(SDL_Surface* surface, const std::string& what, bool forMeshes = false) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(r_, surface);
    if (!t) {
      log::Error("Cannot make a texture for {}: {}", what, SDL_GetError());
      return nullptr;
    }
    Check(SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND), "set a texture's blend mode");
    Check(SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear), "set a texture's scaling");
    SurfacePtr pixels(nullptr, SDL_FreeSurface);
    if (software_ && forMeshes) {
      pixels.reset(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0));
      if (!pixels) ReportOnce(std::string("Cannot keep a picture's pixels for meshes: ") + SDL_GetError());
    }
    return std::make_shared<SdlTexture>(t, surface->w, surface->h, alive_, std::move(pixels));
  }

  TTF_Font* Font(int pixelSize, FontWeight weight) {
    if (!ttfReady_) return nullptr;
    pixelSize = std::max(1, pixelSize);
    const std::string key = std::to_string(int(weight)) + ':' + std::to_string(pixelSize);
    if (FontPtr* hit = fonts_.Find(key)) return hit->get();
    const std::string path =
        fontDir_ + (weight == FontWeight::Bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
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
    SDL_RWops* rw = bytes.empty() ? nullptr : SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!font) {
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

  int LineWidth(TTF_Font* font, const std::string& line) {
    if (line.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) {
      ReportOnce(std::string("Cannot measure text: ") + TTF_GetError());
      return 0;
    }
    return w;
  }

  static int TextHeight(TTF_Font* font, int lines) {
    return (lines - 1) * TTF_FontLineSkip(font) + TTF_FontHeight(font);
  }

  // One white surface for all lines, each line centred; null when nothing
  // would be visible.
  SDL_Surface* RenderLines(TTF_Font* font, const std::vector<std::string>& lines) {
    const SDL_Color white{255, 255, 255, 255};
    if (lines.size() == 1) {
      if (lines[0].empty()) return nullptr;
      SDL_Surface* s = TTF_RenderUTF8_Blended(font, lines[0].c_str(), white);
      if (!s) ReportOnce(std::string("Cannot render text: ") + TTF_GetError());
      return s;
    }
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, LineWidth(font, line));
    if (widest == 0) return nullptr;
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(
        0, widest, TextHeight(font, int(lines.size())), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas) {
      ReportOnce(std::string("Cannot make a text surface: ") + SDL_GetError());
      return nullptr;
    }
    SDL_FillRect(canvas, nullptr, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      SDL_Surface* s = TTF_RenderUTF8_Blended(font, lines[i].c_str(), white);
      if (!s) {
        ReportOnce(std::string("Cannot render text: ") + TTF_GetError());
        continue;
      }
      // Copy, not blend: blending onto the transparent canvas would darken
      // the glyphs' soft edges.
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
      SDL_Rect dst{(widest - s->w) / 2, int(i) * TTF_FontLineSkip(font), s->w, s->h};
      if (SDL_BlitSurface(s, nullptr, canvas, &dst) != 0)
        ReportOnce(std::string("Cannot compose text lines: ") + SDL_GetError());
      SDL_FreeSurface(s);
    }
    return canvas;
  }

  void Releasing(SDL_Texture* tex) override {
    if (batchOwner_ && tex == batchOwner_->sdl()) {
      Flush();
      batchOwner_ = nullptr;
    }
  }

  // Meshes, shapes and lines are gathered while they share a texture (or
  // have none) and drawn in one call: the same triangles in the same order.
  void Batch(const SdlTexture* tex) {
    if (tex != batchOwner_) Flush();
    batchOwner_ = tex;
  }

  // Our own rasteriser draws the gathered triangles where SDL's software
  // renderer would: onto its output (a window's surface or the off-screen
  // one) after what SDL has queued, or into a texture being painted, whose
  // pixels go out and back. False when it cannot (another renderer, a
  // texture without kept pixels, a render target set from outside a paint).
  bool RasterOwn() {
    if (!software_ || (batchOwner_ && !batchOwner_->pixels())) return false;
    RasterTexture tex;
    if (batchOwner_) {
      const SDL_Surface* src = batchOwner_->pixels();
      tex = {static_cast<const uint32_t*>(src->pixels), src->pitch / 4, src->w, src->h};
    }
    const RasterTexture* texture = batchOwner_ ? &tex : nullptr;
    Check(SDL_RenderFlush(r_), "flush");
    if (SDL_Texture* painted = SDL_GetRenderTarget(r_)) {
      return paintingOver_ && RasterIntoTexture(painted, texture);
    }
    SDL_Surface* surface = target_;
    if (!surface) {
      SDL_Window* window = SDL_RenderGetWindow(r_);
      surface = window ? SDL_GetWindowSurface(window) : nullptr;
    }
    RasterTarget out;
    if (!surface || !surface->format || !RasterLayoutOf(*surface->format, out)) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    RasterBatch(out, static_cast<uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4, texture);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
  }

  // The gathered triangles into w x h pixels laid out as `out` says, inside the clip.
  void RasterBatch(RasterTarget out, uint32_t* pixels, int w, int h, int pitch, const RasterTexture* texture) {
    out.pixels = pixels;
    out.width = w;
    out.height = h;
    out.pitch = pitch;
    out.clip = ClipOr({0, 0, w, h});
    RasterTriangles(out, texture, batchVerts_.data(), batchIdx_.data(), int(batchIdx_.size()), replacing_);
  }

  bool RasterIntoTexture(SDL_Texture* painted, const RasterTexture* texture) {
    int w = 0, h = 0;
    if (SDL_QueryTexture(painted, nullptr, nullptr, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    paintPixels_.resize(size_t(w) * size_t(h));
    if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, paintPixels_.data(), w * 4) != 0)
      return false;
    RasterBatch(RasterTarget{}, paintPixels_.data(), w, h, w, texture);  // ARGB8888 as the defaults say
    Check(SDL_UpdateTexture(painted, nullptr, paintPixels_.data(), w * 4), "update a painted texture");
    return true;
  }

  SDL_Rect ClipOr(SDL_Rect whole) const {
    if (!SDL_RenderIsClipEnabled(r_)) return whole;
    SDL_Rect clip;
    SDL_RenderGetClipRect(r_, &clip);
    return clip;
  }

  void Flush() {
    if (batchIdx_.empty()) return;
    if (RasterOwn()) {
      batchVerts_.clear();
      batchIdx_.clear();
      return;
    }
    SDL_Texture* tex = batchOwner_ ? batchOwner_->sdl() : nullptr;
    if (tex) {
      // Meshes carry their colour per vertex; a tint left from DrawTexture
      // must not darken them.
      Check(SDL_SetTextureColorMod(tex, 255, 255, 255), "reset a texture tint");
      Check(SDL_SetTextureAlphaMod(tex, 255), "reset a texture fade");
      if (replacing_) Check(SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE), "set the blend mode");
    }
    Check(SDL_RenderGeometry(r_, tex, batchVerts_.data(), int(batchVerts_.size()), batchIdx_.data(),
                             int(batchIdx_.size())),
          "draw a mesh");
    if (tex && replacing_) Check(SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND), "set the blend mode");
    batchVerts_.clear();
    batchIdx_.clear();
  }

  // A filled outline given as rows from the top down (each a y and its left
  // and right x): each pair of rows is a band of two triangles, whose bounds
  // hug the shape, so the software rasteriser visits few pixels outside it.
  struct Row {
    float y, left, right;
  };
  void FillRows(Color c) {
    if (rows_.size() < 2) return;
    SDL_Color k = ToSdl(c);
    Batch(nullptr);
    const int base = int(batchVerts_.size());
    for (const Row& row : rows_) {
      batchVerts_.push_back({{row.left, row.y}, k, {0, 0}});
      batchVerts_.push_back({{row.right, row.y}, k, {0, 0}});
    }
    for (int i = 0; i + 1 < int(rows_.size()); ++i) {
      const Row& a = rows_[size_t(i)];
      const Row& b = rows_[size_t(i) + 1];
      const int l0 = base + 2 * i, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
      if (a.left == b.left && a.right == b.right) {
        // A plain rectangle: SDL's software renderer would fill a pair of
        // triangles as a rectangle, whose pixels do not meet the triangles
        // beside it. Four triangles round its middle are drawn as triangles.
        const int mid = int(batchVerts_.size());
        batchVerts_.push_back({{(a.left + a.right) / 2, (a.y + b.y) / 2}, k, {0, 0}});
        batchIdx_.insert(batchIdx_.end(), {l0, r0, mid, r0, r1, mid, r1, l1, mid, l1, l0, mid});
        continue;
      }
      if (a.right > a.left) batchIdx_.insert(batchIdx_.end(), {l0, r0, r1});
      if (b.right > b.left) batchIdx_.insert(batchIdx_.end(), {l0, r1, l1});
    }
  }

  SDL_Renderer* r_;
  SDL_Surface* target_;  // owned; null when drawing to a window
  std::string fontDir_;
  bool ttfReady_ = false;
  std::shared_ptr<TextureOwner*> alive_ = std::make_shared<TextureOwner*>(static_cast<TextureOwner*>(this));
  LruCache<TexturePtr> images_{kImageCacheSize};
  LruCache<TexturePtr> texts_{kTextCacheSize};
  LruCache<Vec2> measures_{kMeasureCacheSize};
  std::vector<uint8_t> fontBytes_[2];  // each weight's font file; outlives its fonts
  LruCache<FontPtr> fonts_{kFontCacheSize};
  std::unordered_map<std::string, std::optional<std::filesystem::file_time_type>> failedImages_;
  std::unordered_set<std::string> failedFonts_;
  std::unordered_set<std::string> reported_;
  std::optional<std::pair<int, int>> paintingOver_;  // the output's size while painting a texture
  bool replacing_ = false;  // painting replaces pixels instead of blending
  bool software_ = false;  // SDL's software renderer
  std::vector<uint32_t> paintPixels_;  // scratch: a painted texture's pixels while our rasteriser draws
  const SdlTexture* batchOwner_ = nullptr;  // the texture of the geometry gathered so far
  std::vector<SDL_Vertex> batchVerts_;
  std::vector<int> batchIdx_;
  std::vector<Row> rows_;  // scratch, reused between shapes
};

void LogRendererName(SDL_Renderer* r) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0) return;
  const std::string driver = OpenGlDriver(info);
  if (driver.empty()) log::Info("Renderer: {}", info.name);
  else log::Info("Renderer: {} ({})", info.name, driver);
}

}  // namespace

std::unique_ptr<Renderer> MakeWindowRenderer(SDL_Window* window, const std::string& fontDir,
                                             bool vsync) {
  if (!window) {
    log::Error("Cannot make a renderer without a window");
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, vsync ? "1" : "0");
  // SDL would show a software renderer's picture through an OpenGL texture,
  // which without a graphics card is a second software renderer doing a
  // frame's copy; the window system's own shared-memory picture costs far
  // less. (SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.)
  auto plainFramebuffer = [] { SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); };
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (driver && SDL_strcasecmp(driver, "software") == 0) plainFramebuffer();
  SDL_Renderer* r =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!r) {
    log::Warning("No accelerated renderer ({}); drawing in software", SDL_GetError());
    plainFramebuffer();
    r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!r) {
    log::Error("Cannot make a renderer for the window: {}", SDL_GetError());
    return nullptr;
  }
  LogRendererName(r);
  return std::make_unique<SdlRenderer>(r, nullptr, fontDir);
}

std::unique_ptr<Renderer> MakeOffscreenRenderer(int width, int height, const std::string& fontDir) {
  if (width <= 0 || height <= 0) {
    log::Error("Cannot make an off-screen renderer of {} x {}", width, height);
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // The textures' own format: SDL copies pictures onto it without converting.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    log::Error("Cannot make a {} x {} drawing surface: {}", width, height, SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    log::Error("Cannot make the software renderer: {}", SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return std::make_unique<SdlRenderer>(r, surface, fontDir);
}

}  // namespace wz

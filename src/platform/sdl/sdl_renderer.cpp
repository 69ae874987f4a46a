#include "platform/sdl/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "platform/log.h"
#include "platform/sdl/sdl_output.h"
#include "platform/sdl/sdl_pictures.h"
#include "platform/sdl/sdl_render_targets.h"
#include "platform/sdl/sdl_software_raster.h"
#include "platform/sdl/sdl_text.h"

namespace wz {
namespace {

using namespace sdl;

// How far (in pixels) a drawn rounded corner may stray from its true arc.
constexpr float kArcTolerance = 0.25f;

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

// The drawing itself; text, pictures, render targets and the software
// renderer's own rasteriser are parts of their own (sdl_*.h).
class SdlRenderer final : public Renderer, private TextureOwner, private TextureMaker {
 public:
  SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, std::string fontDir)
      : targets_(out_, alive_, [this] { Flush(); }), raster_(out_) {
    out_.r = renderer;
    out_.target = target;
    SDL_RendererInfo info;
    out_.software = SDL_GetRendererInfo(out_.r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    if (SDL_SetRenderDrawBlendMode(out_.r, SDL_BLENDMODE_BLEND) != 0)
      log::Error("Cannot set the blend mode: {}", SDL_GetError());
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
      log::Warning("PNG support is not available: {}", IMG_GetError());
    text_ = std::make_unique<Text>(std::move(fontDir), out_.report);
  }

  ~SdlRenderer() override {
    pictures_.Clear();
    text_.reset();
    alive_.reset();
    SDL_DestroyRenderer(out_.r);
    if (out_.target) SDL_FreeSurface(out_.target);
  }

  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  std::string name() const override {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(out_.r, &info) == 0 ? info.name : "unknown";
  }
  int width() const override { return out_.Size().first; }
  int height() const override { return out_.Size().second; }

  void Clear(Color c) override {
    Flush();
    SDL_Color k = ToSdl(c);
    out_.report.Check(SDL_SetRenderDrawColor(out_.r, k.r, k.g, k.b, k.a), "set the draw colour");
    out_.report.Check(SDL_RenderClear(out_.r), "clear");
  }

  void Present() override {
    Flush();
    if (out_.target) out_.report.Check(SDL_RenderFlush(out_.r), "flush");
    else SDL_RenderPresent(out_.r);
  }

  void DrawTexture(const Texture& tex, RectF dst, float angleDegrees, Color tint) override {
    auto* t = dynamic_cast<const SdlTexture*>(&tex);
    if (!t) {
      out_.report.Once("Cannot draw a texture that this renderer did not make");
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
    out_.report.Check(SDL_SetTextureColorMod(t->sdl(), k.r, k.g, k.b), "tint a texture");
    out_.report.Check(SDL_SetTextureAlphaMod(t->sdl(), k.a), "fade a texture");
    SDL_FRect rect{dst.x, dst.y, dst.w, dst.h};
    if (out_.replacing) out_.report.Check(SDL_SetTextureBlendMode(t->sdl(), SDL_BLENDMODE_NONE), "set the blend mode");
    // SDL turns clockwise on screen. An upright picture takes the plain copy:
    // the software renderer's turning copy goes through a scratch surface.
    if (angleDegrees == 0 && flip == SDL_FLIP_NONE)
      out_.report.Check(SDL_RenderCopyF(out_.r, t->sdl(), nullptr, &rect), "draw a texture");
    else
      out_.report.Check(SDL_RenderCopyExF(out_.r, t->sdl(), nullptr, &rect, -double(angleDegrees), nullptr,
                              SDL_RendererFlip(flip)),
            "draw a texture");
    if (out_.replacing) out_.report.Check(SDL_SetTextureBlendMode(t->sdl(), SDL_BLENDMODE_BLEND), "set the blend mode");
  }

  void DrawOpaque(const Texture& tex, RectF dst) override {
    auto* t = dynamic_cast<const SdlTexture*>(&tex);
    if (!t) {
      out_.report.Once("Cannot draw a texture that this renderer did not make");
      return;
    }
    Flush();
    out_.report.Check(SDL_SetTextureColorMod(t->sdl(), 255, 255, 255), "tint a texture");
    out_.report.Check(SDL_SetTextureAlphaMod(t->sdl(), 255), "fade a texture");
    out_.report.Check(SDL_SetTextureBlendMode(t->sdl(), SDL_BLENDMODE_NONE), "set the blend mode");
    SDL_FRect rect{dst.x, dst.y, dst.w, dst.h};
    out_.report.Check(SDL_RenderCopyF(out_.r, t->sdl(), nullptr, &rect), "draw a texture");
    out_.report.Check(SDL_SetTextureBlendMode(t->sdl(), SDL_BLENDMODE_BLEND), "set the blend mode");
  }

  void DrawGeometry(const Texture* tex, const std::vector<Vertex>& vertices,
                    const std::vector<int>& indices) override {
    const SdlTexture* own = nullptr;
    if (tex) {
      own = dynamic_cast<const SdlTexture*>(tex);
      if (!own) {
        out_.report.Once("Cannot draw a mesh with a texture that this renderer did not make");
        return;
      }
    }
    if (vertices.empty()) return;
    Gather(own);
    const int base = int(batch_.verts.size());
    for (const Vertex& v : vertices)
      batch_.verts.push_back({{v.pos.x, v.pos.y}, ToSdl(v.color), {v.uv.x, v.uv.y}});
    if (indices.empty()) {
      for (int i = 0; i < int(vertices.size()); ++i) batch_.idx.push_back(base + i);
    } else {
      for (int i : indices) batch_.idx.push_back(base + i);
    }
  }

  void FillRect(RectF r, Color c) override {
    Flush();
    SDL_Color k = ToSdl(c);
    out_.report.Check(SDL_SetRenderDrawColor(out_.r, k.r, k.g, k.b, k.a), "set the draw colour");
    SDL_FRect rect{r.x, r.y, r.w, r.h};
    out_.report.Check(SDL_RenderFillRectF(out_.r, &rect), "fill a rectangle");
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
    Gather(nullptr);
    const int base = int(batch_.verts.size());
    batch_.verts.push_back({{a.x + n.x, a.y + n.y}, k, {0, 0}});
    batch_.verts.push_back({{b.x + n.x, b.y + n.y}, k, {0, 0}});
    batch_.verts.push_back({{b.x - n.x, b.y - n.y}, k, {0, 0}});
    batch_.verts.push_back({{a.x - n.x, a.y - n.y}, k, {0, 0}});
    for (int i : {0, 1, 2, 0, 2, 3}) batch_.idx.push_back(base + i);
  }

  bool meshesAreCostly() const override { return out_.software; }

  TexturePtr PaintTexture(int width, int height, const std::function<void()>& paint, bool replace) override {
    return targets_.Paint(width, height, paint, replace);
  }

  void SetClip(std::optional<RectF> clip) override {
    Flush();
    if (!clip) {
      out_.report.Check(SDL_RenderSetClipRect(out_.r, nullptr), "clear the clip");
      return;
    }
    // Whole pixels that the rectangle touches.
    int x0 = int(std::floor(clip->x)), y0 = int(std::floor(clip->y));
    int x1 = int(std::ceil(clip->x + clip->w)), y1 = int(std::ceil(clip->y + clip->h));
    SDL_Rect rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    out_.report.Check(SDL_RenderSetClipRect(out_.r, &rect), "set the clip");
  }

  TexturePtr LoadImage(const std::string& path, int width, int height) override {
    return pictures_.Load(path, width, height, *this);
  }
  TexturePtr CreateTexture(const Image& image) override { return pictures_.FromImage(image, *this); }
  TexturePtr RenderText(const std::string& utf8, int pixelSize, FontWeight weight) override {
    return text_->Render(utf8, pixelSize, weight, *this);
  }
  Vec2 MeasureText(const std::string& utf8, int pixelSize, FontWeight weight) override {
    return text_->Measure(utf8, pixelSize, weight);
  }

  bool SavePng(const std::string& path) override { return targets_.SaveOutputPng(path); }
  Color ReadPixel(int x, int y) override { return targets_.ReadOutputPixel(x, y); }
  TexturePtr MakeRenderTarget(int width, int height) override { return targets_.Make(width, height); }
  bool SetRenderTarget(const Texture* target) override { return targets_.Set(target); }
  std::optional<Image> ReadTarget(const Texture& target) override { return targets_.Read(target); }

 private:
  TexturePtr MakeTexture(SDL_Surface* surface, const std::string& what, bool forMeshes) override {
    SDL_Texture* t = SDL_CreateTextureFromSurface(out_.r, surface);
    if (!t) {
      log::Error("Cannot make a texture for {}: {}", what, SDL_GetError());
      return nullptr;
    }
    out_.report.Check(SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND), "set a texture's blend mode");
    out_.report.Check(SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear), "set a texture's scaling");
    SurfacePtr pixels(nullptr, SDL_FreeSurface);
    if (out_.software && forMeshes) {
      pixels.reset(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0));
      if (!pixels) out_.report.Once(std::string("Cannot keep a picture's pixels for meshes: ") + SDL_GetError());
    }
    return std::make_shared<SdlTexture>(t, surface->w, surface->h, alive_, std::move(pixels));
  }

  void Releasing(SDL_Texture* tex) override {
    if (batch_.owner && tex == batch_.owner->sdl()) {
      Flush();
      batch_.owner = nullptr;
    }
  }

  // What follows goes into the batch of `tex`: a batch of another texture
  // is drawn first.
  void Gather(const SdlTexture* tex) {
    if (tex != batch_.owner) Flush();
    batch_.owner = tex;
  }

  void Flush() {
    if (batch_.idx.empty()) return;
    if (raster_.Draw(batch_)) {
      batch_.verts.clear();
      batch_.idx.clear();
      return;
    }
    SDL_Texture* tex = batch_.owner ? batch_.owner->sdl() : nullptr;
    if (tex) {
      // Meshes carry their colour per vertex; a tint left from DrawTexture
      // must not darken them.
      out_.report.Check(SDL_SetTextureColorMod(tex, 255, 255, 255), "reset a texture tint");
      out_.report.Check(SDL_SetTextureAlphaMod(tex, 255), "reset a texture fade");
      if (out_.replacing) out_.report.Check(SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE), "set the blend mode");
    }
    out_.report.Check(SDL_RenderGeometry(out_.r, tex, batch_.verts.data(), int(batch_.verts.size()), batch_.idx.data(),
                             int(batch_.idx.size())),
          "draw a mesh");
    if (tex && out_.replacing) out_.report.Check(SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND), "set the blend mode");
    batch_.verts.clear();
    batch_.idx.clear();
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
    Gather(nullptr);
    const int base = int(batch_.verts.size());
    for (const Row& row : rows_) {
      batch_.verts.push_back({{row.left, row.y}, k, {0, 0}});
      batch_.verts.push_back({{row.right, row.y}, k, {0, 0}});
    }
    for (int i = 0; i + 1 < int(rows_.size()); ++i) {
      const Row& a = rows_[size_t(i)];
      const Row& b = rows_[size_t(i) + 1];
      const int l0 = base + 2 * i, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
      if (a.left == b.left && a.right == b.right) {
        // A plain rectangle: SDL's software renderer would fill a pair of
        // triangles as a rectangle, whose pixels do not meet the triangles
        // beside it. Four triangles round its middle are drawn as triangles.
        const int mid = int(batch_.verts.size());
        batch_.verts.push_back({{(a.left + a.right) / 2, (a.y + b.y) / 2}, k, {0, 0}});
        batch_.idx.insert(batch_.idx.end(), {l0, r0, mid, r0, r1, mid, r1, l1, mid, l1, l0, mid});
        continue;
      }
      if (a.right > a.left) batch_.idx.insert(batch_.idx.end(), {l0, r0, r1});
      if (b.right > b.left) batch_.idx.insert(batch_.idx.end(), {l0, r1, l1});
    }
  }

  Output out_;
  std::shared_ptr<TextureOwner*> alive_ = std::make_shared<TextureOwner*>(static_cast<TextureOwner*>(this));
  Pictures pictures_;
  std::unique_ptr<Text> text_;
  RenderTargets targets_;
  SoftwareRaster raster_;
  Batch batch_;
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

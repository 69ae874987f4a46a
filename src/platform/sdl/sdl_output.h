#pragma once
// What the parts of the SDL renderer share (SDL only): the SDL renderer and
// its output, its textures (an SDL texture while the renderer lives, with
// the pixels our own rasteriser reads), the triangles gathered for one draw
// call, and the errors of draw calls, each said once.
#include <SDL.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/render.h"

namespace wz::sdl {

inline Uint8 ToByte(float v) { return Uint8(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
inline SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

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

// Makes the renderer's textures of pictures and texts. Pictures that meshes
// may use keep their pixels for our own rasteriser when SDL's software
// renderer draws (`forMeshes`); text never goes on a mesh.
class TextureMaker {
 public:
  virtual TexturePtr MakeTexture(SDL_Surface* surface, const std::string& what, bool forMeshes) = 0;

 protected:
  ~TextureMaker() = default;
};

// Draw-call errors repeat every frame: each is said once (past a number of
// distinct ones, no more are remembered).
class Reporter {
 public:
  void Once(const std::string& message) {
    if (reported_.count(message)) return;
    if (reported_.size() < kMaxRemembered) reported_.insert(message);
    log::Error(message);
  }
  void Check(int rc, const char* what) {
    if (rc != 0) Once(std::string("Cannot ") + what + ": " + SDL_GetError());
  }

 private:
  static constexpr size_t kMaxRemembered = 64;
  std::unordered_set<std::string> reported_;
};

// The SDL renderer and what it draws into.
struct Output {
  SDL_Renderer* r = nullptr;
  SDL_Surface* target = nullptr;  // owned; null when drawing to a window
  bool software = false;          // SDL's software renderer
  std::optional<std::pair<int, int>> paintingOver;  // the output's size while painting a texture
  bool replacing = false;         // painting replaces pixels instead of blending
  Reporter report;
  // The output's size in pixels (not a render target's, nor a painted texture's).
  std::pair<int, int> Size() const {
    if (paintingOver) return *paintingOver;  // SDL would give the texture's
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0) return {0, 0};
    return {w, h};
  }
};

// Meshes, shapes and lines gathered while they share a texture (or have none),
// to be drawn in one call: the same triangles in the same order.
struct Batch {
  const SdlTexture* owner = nullptr;
  std::vector<SDL_Vertex> verts;
  std::vector<int> idx;
};

}  // namespace wz::sdl

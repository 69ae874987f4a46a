/*
 * Creates textures that SDL can draw into, switches drawing between them and the output, and
 * copies pixels back to memory or a PNG. The current target belongs to the shared SDL renderer, so
 * Make, Read and Paint remember it and put it back, while Set changes it for the drawing that
 * follows. Paint also lends the shared Output its paintingOver and replacing values for the length
 * of the callback. Paint, SaveOutputPng and ReadOutputPixel call flush_ first, because shapes the
 * renderer has gathered are not yet in any pixels.
 */
#include "platform/sdl/sdl_render_targets.h"

#include <SDL_image.h>

#include <algorithm>

#include "platform/log.h"

namespace wz::sdl {
namespace {

// Blending over a transparent pixel leaves colour times coverage.
void Unpremultiply(Image& image) {
  // Divides the colour by its coverage, rounding to nearest: a stored 64 at alpha 128 becomes (64
  // * 255 + 64) / 128 = 128. The cap at 255 catches colour that exceeds its alpha, and alpha 0 is
  // handled apart to avoid dividing by zero.
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const unsigned a = image.rgba[i + 3];
    if (a == 255) continue;
    for (size_t c = 0; c < 3; ++c)
      image.rgba[i + c] = a == 0 ? 0 : Uint8(std::min(255u, (image.rgba[i + c] * 255u + a / 2) / a));
  }
}

}  // namespace

TexturePtr RenderTargets::Make(int width, int height) {
  SDL_Renderer* r = out_.r;
  if (width <= 0 || height <= 0) {
    log::Error("Cannot make a render target of {} x {}", width, height);
    return nullptr;
  }
  if (!SDL_RenderTargetSupported(r)) {
    log::Error("This renderer cannot draw into textures");
    return nullptr;
  }
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!t) {
    log::Error("Cannot make a {} x {} render target: {}", width, height, SDL_GetError());
    return nullptr;
  }
  auto target = std::make_shared<SdlTexture>(t, width, height, owner_);
  // A fresh texture holds whatever the driver left there.
  SDL_Texture* was = SDL_GetRenderTarget(r);
  if (SDL_SetRenderTarget(r, t) != 0 || SDL_SetRenderDrawColor(r, 0, 0, 0, 0) != 0 || SDL_RenderClear(r) != 0) {
    log::Error("Cannot clear a render target: {}", SDL_GetError());
    SDL_SetRenderTarget(r, was);
    return nullptr;
  }
  SDL_SetRenderTarget(r, was);
  out_.report.Check(SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND), "set a target's blend mode");
  return target;
}

// A null target selects the output again. A texture of another kind is refused and the current
// target stays as it was.
bool RenderTargets::Set(const Texture* target) {
  SDL_Texture* t = nullptr;
  if (target) {
    auto* own = dynamic_cast<const SdlTexture*>(target);
    if (!own) {
      log::Error("Cannot draw into a texture that this renderer did not make");
      return false;
    }
    t = own->sdl();
  }
  if (SDL_SetRenderTarget(out_.r, t) != 0) {
    log::Error("Cannot change the render target: {}", SDL_GetError());
    return false;
  }
  return true;
}

std::optional<Image> RenderTargets::Read(const Texture& target) {
  SDL_Renderer* r = out_.r;
  auto* own = dynamic_cast<const SdlTexture*>(&target);
  if (!own) {
    log::Error("Cannot read a texture that this renderer did not make");
    return std::nullopt;
  }
  SDL_Texture* was = SDL_GetRenderTarget(r);
  // The switch is skipped when the texture is already the target; the restore further down tests
  // the same condition.
  if (was != own->sdl() && SDL_SetRenderTarget(r, own->sdl()) != 0) {
    log::Error("Cannot read a render target: {}", SDL_GetError());
    return std::nullopt;
  }
  Image image;
  image.width = target.width();
  image.height = target.height();
  image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
  const bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4) == 0;
  // Logged before the target is put back, since a failing switch would overwrite SDL's error text.
  if (!ok) log::Error("Cannot read a render target: {}", SDL_GetError());
  if (was != own->sdl()) SDL_SetRenderTarget(r, was);
  if (!ok) return std::nullopt;
  // Callers get straight alpha, whereas the target holds colour already multiplied by coverage.
  Unpremultiply(image);
  return image;
}

TexturePtr RenderTargets::Paint(int width, int height, const std::function<void()>& paint, bool replace) {
  SDL_Renderer* r = out_.r;
  if (width <= 0 || height <= 0) return nullptr;
  // Shapes gathered so far belong to the current target, so they must be drawn before it changes.
  flush_();
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!t) {
    out_.report.Once(std::string("Cannot make a texture to draw into: ") + SDL_GetError());
    return nullptr;
  }
  auto tex = std::make_shared<SdlTexture>(t, width, height, owner_);
  out_.report.Check(SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND), "set a texture's blend mode");
  // SDL keeps the output's viewport and clip aside while a texture is the target.
  SDL_Texture* before = SDL_GetRenderTarget(r);
  const auto output = out_.Size();
  if (SDL_SetRenderTarget(r, t) != 0) {
    out_.report.Once(std::string("Cannot draw into a texture: ") + SDL_GetError());
    return nullptr;
  }
  // The size of the output still counts for the layout maths of the painting.
  const auto outer = out_.paintingOver;
  // Saved along with paintingOver, so that a Paint called from inside another's callback hands the
  // outer one its own values back.
  const bool outerReplace = out_.replacing;
  out_.paintingOver = output;
  out_.replacing = replace;
  out_.report.Check(SDL_SetRenderDrawColor(r, 0, 0, 0, 0), "set the draw colour");
  out_.report.Check(SDL_RenderClear(r), "clear");
  // With replace, a fill stores its colour and alpha as given: alpha 128 over an opaque pixel
  // leaves 128, where blending would leave 255.
  if (replace) out_.report.Check(SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE), "set the blend mode");
  paint();
  // Must run before anything is restored: the last gathered shapes still need this texture as the
  // target, and drawing them reads both replacing and paintingOver.
  flush_();
  if (replace) out_.report.Check(SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND), "set the blend mode");
  out_.paintingOver = outer;
  out_.replacing = outerReplace;
  out_.report.Check(SDL_SetRenderTarget(r, before), "draw into the output again");
  return tex;
}

bool RenderTargets::SaveOutputPng(const std::string& path) {
  SDL_Renderer* r = out_.r;
  auto [w, h] = out_.Size();
  if (w <= 0 || h <= 0) {
    log::Error("Cannot save {}: the renderer has no output", path);
    return false;
  }
  flush_();
  // flush_ hands gathered shapes to SDL, which queues commands of its own; this carries those out
  // too.
  SDL_RenderFlush(r);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!shot) {
    log::Error("Cannot save {}: {}", path, SDL_GetError());
    return false;
  }
  bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0;
  if (!ok) log::Error("Cannot read the frame for {}: {}", path, SDL_GetError());
  // Nothing is written when the read failed, so no blank picture lands at the path.
  if (ok && IMG_SavePNG(shot, path.c_str()) != 0) {
    log::Error("Cannot save {}: {}", path, IMG_GetError());
    ok = false;
  }
  SDL_FreeSurface(shot);
  return ok;
}

Color RenderTargets::ReadOutputPixel(int x, int y) {
  auto [w, h] = out_.Size();
  // Valid columns run from 0 to w - 1, so x = 640 on a 640-wide output gives transparent black,
  // the same answer as a failed read.
  if (x < 0 || y < 0 || x >= w || y >= h) return {0, 0, 0, 0};
  flush_();
  SDL_RenderFlush(out_.r);
  SDL_Rect rect{x, y, 1, 1};
  Uint8 px[4] = {};
  if (SDL_RenderReadPixels(out_.r, &rect, SDL_PIXELFORMAT_RGBA32, px, 4) != 0) {
    out_.report.Once(std::string("Cannot read a pixel: ") + SDL_GetError());
    return {0, 0, 0, 0};
  }
  // RGBA32 means red, green, blue, alpha in byte order on any machine, so px[0] is red; a byte of
  // 51 becomes 0.2.
  return {px[0] / 255.f, px[1] / 255.f, px[2] / 255.f, px[3] / 255.f};
}

}  // namespace wz::sdl

#pragma once
// The SDL renderer's pictures of its own drawing (SDL only): render targets
// made, drawn into and read back with straight alpha, textures painted once
// to be shown every frame, and the output's pixels (a screenshot, a pixel).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/render.h"
#include "platform/sdl/sdl_output.h"

namespace wz::sdl {

class RenderTargets {
 public:
  // `flush` draws what the renderer has gathered so far.
  RenderTargets(Output& out, std::weak_ptr<TextureOwner*> owner, std::function<void()> flush)
      : out_(out), owner_(std::move(owner)), flush_(std::move(flush)) {}

  TexturePtr Make(int width, int height);
  bool Set(const Texture* target);
  std::optional<Image> Read(const Texture& target);
  // See Renderer::PaintTexture.
  TexturePtr Paint(int width, int height, const std::function<void()>& paint, bool replace);
  bool SaveOutputPng(const std::string& path);
  Color ReadOutputPixel(int x, int y);

 private:
  Output& out_;
  std::weak_ptr<TextureOwner*> owner_;
  std::function<void()> flush_;
};

}  // namespace wz::sdl

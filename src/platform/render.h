#pragma once
// The 2D renderer (SDL_Renderer underneath: a window's renderer, or the
// software renderer on an off-screen surface when headless). Coordinates are
// output pixels, y down.
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace wz {

class Texture {
 public:
  virtual ~Texture() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
};
using TexturePtr = std::shared_ptr<Texture>;

struct Vertex {
  Vec2 pos;  // pixels
  Color color;
  Vec2 uv;   // 0..1
};

enum class FontWeight { Regular, Bold };

// A picture in memory: 8-bit RGBA with straight (not premultiplied) alpha,
// rows from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;        // width * height * 4 bytes
  Color Pixel(int x, int y) const;  // transparent black outside
};

// The PNG file bytes of an image. Empty, with the reason in `error`, when it
// cannot be encoded.
std::vector<uint8_t> EncodePng(const Image& image, std::string* error = nullptr);
// A picture file's bytes (a download: PNG, JPEG or BMP at its own size, SVG
// drawn to fit a square of kSvgBoxSide) as an image. None, with the
// reason in `error`, when the bytes are not a picture this build can read,
// or a raster picture whose header gives more than kMaxDecodedSide pixels on
// a side: a download is drawn the size of a thumb, and a few bytes of header
// must not make it take gigabytes.
inline constexpr int kMaxDecodedSide = 4096;
inline constexpr int kSvgBoxSide = 512;
std::optional<Image> DecodeImage(const std::vector<uint8_t>& bytes, std::string* error = nullptr);

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual std::string name() const { return "unnamed"; }  // the backend ("opengl", "software")
  virtual int width() const = 0;   // output size in pixels
  virtual int height() const = 0;
  virtual void Clear(Color c) = 0;
  virtual void Present() = 0;
  // Draws a texture into dst, turned by angle degrees (counter-clockwise on
  // screen) about dst's centre, tinted.
  virtual void DrawTexture(const Texture& tex, RectF dst, float angleDegrees, Color tint) = 0;
  // Copies a picture into dst, replacing what lies beneath instead of
  // blending with it: the cheap way to show a backdrop.
  virtual void DrawOpaque(const Texture& tex, RectF dst) { DrawTexture(tex, dst, 0, Color::White()); }
  virtual void DrawGeometry(const Texture* tex, const std::vector<Vertex>& vertices,
                            const std::vector<int>& indices) = 0;
  virtual void FillRect(RectF r, Color c) = 0;
  // Filled rounded rectangle (panels and buttons); radius in pixels.
  virtual void FillRoundedRect(RectF r, float radius, Color c) = 0;
  virtual void FillCircle(Vec2 center, float radius, Color c) = 0;
  virtual void DrawLine(Vec2 a, Vec2 b, float thickness, Color c) = 0;
  virtual void SetClip(std::optional<RectF> clip) = 0;
  // Draws into a new transparent texture of width x height pixels instead of
  // the output while `paint` runs (its calls use the texture's pixels), for a
  // picture drawn once and shown every frame; width() and height() still give
  // the output's size meanwhile. Translucent parts come out right
  // where they lie over opaque ones. Null when this renderer cannot draw into
  // textures: then draw directly.
  // With `replace`, what is painted replaces the texture's pixels instead of
  // blending with them: a mesh that never overlaps itself keeps its picture's
  // own translucent edges exactly, for drawing later over anything.
  virtual TexturePtr PaintTexture(int /*width*/, int /*height*/, const std::function<void()>& /*paint*/,
                                  bool /*replace*/ = false) {
    return nullptr;
  }
  // Textured meshes cost far more than pictures (SDL's software renderer):
  // meshes that hold still are worth keeping as pictures.
  virtual bool meshesAreCostly() const { return false; }

  // Pictures: SVG rasterised at the asked size, PNG as it is. Null and an
  // error line when the file cannot be read. Cached by path and size.
  virtual TexturePtr LoadImage(const std::string& path, int width, int height) = 0;
  // A texture of a picture in memory; null and an error line when it cannot be made.
  virtual TexturePtr CreateTexture(const Image&) { return nullptr; }
  // Text rendered white (tint it when drawing); cached.
  virtual TexturePtr RenderText(const std::string& utf8, int pixelSize, FontWeight weight) = 0;
  // Size of a text without rendering it.
  virtual Vec2 MeasureText(const std::string& utf8, int pixelSize, FontWeight weight) = 0;

  virtual bool SavePng(const std::string& path) = 0;
  // Reads one pixel of the last drawn frame (tests).
  virtual Color ReadPixel(int x, int y) = 0;

  // Render-to-texture. A new target is wholly transparent. While one is set,
  // every draw goes into it and width() and height() are its size; null sets
  // the output back. A renderer that cannot draw into textures gives null,
  // false and none.
  virtual TexturePtr MakeRenderTarget(int /*width*/, int /*height*/) { return nullptr; }
  virtual bool SetRenderTarget(const Texture* target) { return target == nullptr; }
  // A target's pixels. Drawing blends into a target as onto any picture, so
  // a pixel that started transparent holds its colour times its coverage;
  // that is divided out here, and edges keep their true colour.
  virtual std::optional<Image> ReadTarget(const Texture& /*target*/) { return std::nullopt; }
};

}  // namespace wz

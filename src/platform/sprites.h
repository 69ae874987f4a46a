#pragma once
// World drawing: the orthographic camera, sprites (SVG or PNG art), skinned
// sprites deformed by bones, and particle emitters.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace wz {

// A picture asset: a file under assets/ with its native size in pixels and
// its size in world units when drawn by a SpriteView at scale 1.
struct Sprite {
  std::string path;       // relative to the assets folder
  int nativeWidth = 256;  // pixels, as authored
  int nativeHeight = 256;
  float pixelsPerUnit = 100;
  Vec2 pivot{0.5f, 0.5f};
  // A picture made in memory (a download) instead of an asset file; drawn at
  // its own resolution and scaled.
  std::shared_ptr<const Image> image;
  Vec2 worldSize() const { return {nativeWidth / pixelsPerUnit, nativeHeight / pixelsPerUnit}; }
  // The texture rasterised for a size on screen (cached per size bucket).
  TexturePtr TextureFor(Renderer& r, int pixelWidth, int pixelHeight) const;

 private:
  // The texture of `image`, made once for the renderer that drew it.
  mutable TexturePtr imageTexture_;
  mutable const Renderer* imageRenderer_ = nullptr;
};
using SpritePtr = std::shared_ptr<Sprite>;
SpritePtr LoadSprite(const std::string& path, int nativeWidth, int nativeHeight,
                     float pixelsPerUnit = 100);
// A sprite of a picture in memory (see DecodeImage), its native size the image's.
SpritePtr SpriteFromImage(Image image, float pixelsPerUnit = 100);

// The world camera: orthographic, y up. orthographicSize is half the visible
// height in world units; the width follows the viewport's aspect. The camera
// draws into its viewport, and the interface canvases of the main camera are
// laid out in the same rectangle; the rest of the output shows bars.
class Camera : public ComponentBase<Camera> {
 public:
  float orthographicSize = 9.6f;
  Color background = Color::Hex(0xFFF3E0);
  // Where the camera draws: fractions of the output, x from the left and y
  // from the bottom, like the world.
  RectF viewport{0, 0, 1, 1};
  Color bars = Color::Hex(0x000000);  // the output outside the viewport
  static Camera* main();  // the most recently enabled camera that is still active
  Vec2 WorldToScreen(Vec3 world) const;  // output pixels, y down
  // WorldToScreen for many points at once (a mesh's vertices): the output's
  // size is asked once, the arithmetic is the same.
  struct ScreenMap {
    Vec2 mid, eye;  // the viewport's centre on the output; the camera in the world
    float ppu = 1;
    Vec2 operator()(Vec2 world) const { return {mid.x + (world.x - eye.x) * ppu, mid.y - (world.y - eye.y) * ppu}; }
  };
  ScreenMap ScreenMapping() const;
  Vec3 ScreenToWorld(Vec2 screen) const;
  float PixelsPerUnit() const;
  // The viewport in output pixels (y down) on an output of this size; its
  // edges fall on whole pixels so bars and picture never share a pixel.
  RectF ViewportPixels(Vec2 outputSize) const;
  // Covers the output outside the viewport; drawn last, over anything that
  // strayed beyond the picture.
  void DrawBars(Renderer& r) const;
  void OnEnable() override;
  void OnDisable() override;
};

// Anything drawn in the world, in order of sortingOrder (then creation).
class Drawable : public Component {
 public:
  using DrawnByTheEngine = void;  // puts every drawable type on the engine's draw list
  int sortingOrder = 0;
  // Drawn by an EffectLayer at its place in the interface, not in the world.
  bool drawnByInterface = false;
  virtual void Draw(Renderer& r, const Camera& cam) = 0;
};

// Output pixels of the frame being drawn: the window's drawable size or the
// off-screen surface.
Vec2 ScreenSize();
// The part of the output the main camera draws into; the whole output when
// there is no camera.
RectF DrawArea(Vec2 outputSize);
RectF DrawArea();  // on the output being drawn

class SkinnedSprite;

// Draws a sprite at its object's pose; deformed by a SkinnedSprite on the
// same object when there is one.
class SpriteView : public Drawable {
 public:
  SpritePtr sprite;
  Color color = Color::White();
  Vec2 size{0, 0};  // world units; zero: the sprite's own world size
  bool flipX = false;
  void Draw(Renderer& r, const Camera& cam) override;
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<SpriteView>(*this);
  }
  // Whether the last Draw showed the deformed mesh as a kept picture.
  bool drewKeptPicture() const { return kept_.drawn; }

 private:
  // Where meshes are costly, a mesh that holds still is painted once into a
  // picture of its own and that picture is shown while no vertex strays more
  // than a third of a pixel from where it was painted.
  struct KeptPicture {
    TexturePtr texture;
    std::weak_ptr<Texture> source;  // the sprite's texture it was painted from
    Color tint;
    RectF at;                   // output pixels
    std::vector<Vec2> painted;  // the vertices it shows
    std::vector<Vec2> last;     // the vertices of the last frame
    int stillFrames = 0;
    bool drawn = false;
  };
  void DrawSkinned(Renderer& r, const Camera& cam, const SkinnedSprite& skin);
  NotCopied<KeptPicture> kept_;
};

// A mesh over the sprite, bound to bone transforms: a 9 x 9 grid over the
// picture, each vertex weighted to the two ring bones nearest in angle and
// the centre bone. Binding records every bone's position relative to the
// root; drawing fits the ring's current rotation and scale and moves each
// vertex with its bones, so the picture turns, squashes and stretches.
class SkinnedSprite : public ComponentBase<SkinnedSprite> {
 public:
  std::vector<Ref<Handle<SceneObject>>> bones;
  // Binds the mesh to the bones' current poses (call when the template is built).
  void Bind(Vec2 spriteWorldSize);
  bool bound() const { return !bindPoses_.empty(); }
  // Deformed vertices in world units, with uv, for the current bone poses.
  void BuildWorldMesh(std::vector<Vec2>& positions, std::vector<Vec2>& uvs,
                      std::vector<int>& indices) const;

 private:
  struct BindPose {
    Vec2 pos;
    float rot;
  };
  struct VertexBind {
    Vec2 local;  // in root space at bind time
    Vec2 uv;
    int bone[3];
    float weight[3];
  };
  std::vector<BindPose> bindPoses_;
  std::vector<VertexBind> vertices_;
  std::vector<int> indices_;
};

// A small particle system in world space.
class ParticleEmitter : public Drawable {
 public:
  struct Settings {
    int burst = 30;           // particles emitted at start
    float rate = 0;           // per second afterwards
    float duration = 1;       // emission time for rate
    float lifetimeMin = 0.6f, lifetimeMax = 1.2f;
    float speedMin = 2, speedMax = 5;
    float sizeMin = 0.1f, sizeMax = 0.25f;  // world units
    float sizeEnd = 0;        // fraction of the start size at the end of life
    float gravity = -4;       // world units / s^2
    float drag = 1;           // velocity damping per second
    float spread = 360;       // degrees around `direction`
    float direction = 90;     // degrees, 90 = up
    std::vector<Color> colors = std::vector<Color>(1, Color::White());
    bool fadeOut = true;
    bool stars = false;       // draw as little stars instead of dots
  } settings;
  bool playOnStart = true;
  void Play();
  void Stop();  // no more emission; living particles fade out
  bool emitting() const { return emitting_; }
  size_t aliveCount() const { return particles_.size(); }
  void OnStart() override;
  void OnUpdate() override;
  void Draw(Renderer& r, const Camera& cam) override;
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<ParticleEmitter>(*this);
  }

 private:
  struct Particle {
    Vec2 pos, vel;
    float age, life, size;
    Color color;
    float spin;
  };
  std::vector<Particle> particles_;
  bool emitting_ = false;
  float emitTime_ = 0;
  float emitCarry_ = 0;
  void Emit(int n);
};

}  // namespace wz

/*
 * Draws sprites and skinned meshes through whichever usable camera was enabled last.
 * SpriteView::Draw picks the skinned or the flat route, asks the camera for its world-to-pixel
 * mapping, gets a texture of about the drawn size from the sprite and hands the result to the
 * renderer. Cameras share one registry, filled in OnEnable and cleared in OnDisable, and
 * Camera::main reads it from the back. World space has y up and output pixels have y down, so the
 * conversions flip y. Where meshes are costly, a skinned mesh that holds still is painted once and
 * reused as a picture.
 */
#include "platform/sprites.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/core/output_size.h"

namespace wz {

namespace {
// The portrait area every output shows whole, in world units.
constexpr float kViewAspect = 1080.f / 1920.f;

// Textures are rasterised per 32 px step so a growing animal reuses them.
int Bucket(int pixels) {
  // Rounds up to the next multiple of 32, so 33 gives 64; zero and negative sizes give 32, and
  // 1500 is capped at 1024.
  int b = (std::max(pixels, 1) + 31) / 32 * 32;
  return std::clamp(b, 32, 1024);
}

// Handles stand in the order in which cameras were enabled, and main() depends on that order.
std::vector<Handle<Camera>>& CameraRegistry() {
  static std::vector<Handle<Camera>> cams;
  return cams;
}
}  // namespace

// ------------------------------------------------------------------ Sprite

TexturePtr Sprite::TextureFor(Renderer& r, int pixelWidth, int pixelHeight) const {
  if (image) {
    // The upload belongs to one renderer, so a call with another one makes a new texture and drops
    // this sprite's hold on the old one.
    if (imageRenderer_ != &r) {
      imageTexture_ = r.CreateTexture(*image);
      imageRenderer_ = &r;
    }
    return imageTexture_;
  }
  // Without an engine there is no asset folder to resolve against, so the path is used as it
  // stands.
  std::string full = Engine::Exists() ? Engine::Get().AssetPath(path) : path;
  return r.LoadImage(full, Bucket(pixelWidth), Bucket(pixelHeight));
}

SpritePtr LoadSprite(const std::string& path, int nativeWidth, int nativeHeight,
                     float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  s->path = path;
  s->nativeWidth = nativeWidth;
  s->nativeHeight = nativeHeight;
  s->pixelsPerUnit = pixelsPerUnit;
  return s;
}

SpritePtr SpriteFromImage(Image image, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  s->path = "(picture in memory)";
  // The size must be read before the move into the shared image below.
  s->nativeWidth = image.width;
  s->nativeHeight = image.height;
  s->pixelsPerUnit = pixelsPerUnit;
  s->image = std::make_shared<const Image>(std::move(image));
  return s;
}

// ------------------------------------------------------------------ Camera

Camera* Camera::main() {
  auto& cams = CameraRegistry();
  // Handles of destroyed cameras are dropped first. The walk then runs backwards, so of two active
  // cameras the one enabled later wins, and disabling it hands the role back to the earlier one.
  std::erase_if(cams, [](const Handle<Camera>& h) { return !h; });
  for (auto it = cams.rbegin(); it != cams.rend(); ++it)
    if (Camera* c = it->get(); c && c->isActiveAndEnabled()) return c;
  return nullptr;
}

void Camera::OnEnable() {
  auto& cams = CameraRegistry();
  // Removing its own old entry prevents duplicates and moves a re-enabled camera to the end, which
  // makes it the first choice of main().
  std::erase_if(cams, [this](const Handle<Camera>& h) { return !h || h.get() == this; });
  cams.emplace_back(this);
}

void Camera::OnDisable() {
  std::erase_if(CameraRegistry(), [this](const Handle<Camera>& h) { return !h || h.get() == this; });
}

RectF Camera::ViewportPixels(Vec2 out) const {
  // Edges are rounded, not sizes, so viewports that share an edge leave no gap. At 1001 pixels,
  // halves meet at 501: the left one is 501 wide, the right one 500. The viewport counts y from
  // the bottom, hence the 1 - y for the top and bottom edges.
  float x0 = std::round(viewport.x * out.x), x1 = std::round((viewport.x + viewport.w) * out.x);
  float top = std::round((1 - viewport.y - viewport.h) * out.y);
  float bottom = std::round((1 - viewport.y) * out.y);
  return {x0, top, x1 - x0, bottom - top};
}

void Camera::DrawBars(Renderer& r) const {
  const float w = float(r.width()), h = float(r.height());
  RectF v = ViewportPixels({w, h});
  // The top and bottom bands take the full width and the side bands just the height between them.
  // Nothing is covered twice, so a translucent bar colour would not darken at the corners. A
  // viewport that fills the output leaves four empty bands, which are skipped.
  const RectF bands[4] = {{0, 0, w, v.y},
                          {0, v.y + v.h, w, h - v.y - v.h},
                          {0, v.y, v.x, v.h},
                          {v.x + v.w, v.y, w - v.x - v.w, v.h}};
  for (const RectF& b : bands)
    if (b.w > 0 && b.h > 0) r.FillRect(b, bars);
}

float Camera::PixelsPerUnit() const { return ScreenMapping().ppu; }

Camera::ScreenMap Camera::ScreenMapping() const {
  const RectF area = ViewportPixels(OutputSize());
  const float viewH = 2 * orthographicSize;
  const Vec3 c = transform().position();
  // The smaller of the two scales keeps the whole portrait area visible. With orthographicSize 5
  // the area is 5.625 by 10 units: on 1920x1080 the width would allow about 341 pixels per unit,
  // the height 108, so 108 is used and the sides show extra world.
  return {area.Center(), {c.x, c.y}, std::min(area.w / (viewH * kViewAspect), area.h / viewH)};
}

Vec2 Camera::WorldToScreen(Vec3 world) const { return ScreenMapping()({world.x, world.y}); }

Vec3 Camera::ScreenToWorld(Vec2 screen) const {
  const ScreenMap m = ScreenMapping();
  // An empty viewport or output has no scale to divide by, so the camera's own position is
  // returned.
  if (m.ppu <= 0) return {m.eye.x, m.eye.y, 0};
  return {m.eye.x + (screen.x - m.mid.x) / m.ppu, m.eye.y - (screen.y - m.mid.y) / m.ppu, 0};
}

Vec2 ScreenSize() { return OutputSize(); }

RectF DrawArea(Vec2 out) {
  // With no active camera, the whole output is the draw area.
  if (Camera* cam = Camera::main()) return cam->ViewportPixels(out);
  return {0, 0, out.x, out.y};
}

RectF DrawArea() { return DrawArea(OutputSize()); }

// -------------------------------------------------------------- SpriteView

namespace {
// Frames a mesh must hold still before it is kept as a picture, and how far
// (in pixels) its vertices may stray before the picture is painted again.
constexpr int kStillFramesToKeep = 2;
constexpr float kKeptTolerance = 0.34f;

bool Within(const std::vector<Vec2>& a, const std::vector<Vec2>& b, float tolerance) {
  // Lists of different length never match, so a mesh with no earlier frame counts as moved.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i].x - b[i].x) > tolerance || std::abs(a[i].y - b[i].y) > tolerance) return false;
  return true;
}
}  // namespace

// Maps the posed mesh to pixels, then draws it directly or through the kept picture. The picture
// is reused while it matches, is dropped as soon as it does not, and is painted again after enough
// still frames.
void SpriteView::DrawSkinned(Renderer& r, const Camera& cam, const SkinnedSprite& skin) {
  // Scratch buffers shared by every animal: drawing runs on one thread.
  static std::vector<Vec2> pos, uv;
  static std::vector<int> idx;
  static std::vector<Vertex> verts;
  KeptPicture& k = kept_;
  // Cleared before the early returns, so it is true just when this call ends by drawing the
  // picture.
  k.drawn = false;
  skin.BuildWorldMesh(pos, uv, idx);
  if (pos.empty()) return;
  verts.resize(pos.size());
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  const Camera::ScreenMap toScreen = cam.ScreenMapping();
  for (size_t i = 0; i < pos.size(); ++i) {
    Vec2 s = toScreen(pos[i]);
    pos[i] = s;
    verts[i] = {s, color, uv[i]};
    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
  }
  // The art is square: one side for both keeps squashes in the same bucket.
  int side = int(std::lround(std::max(hi.x - lo.x, hi.y - lo.y)));
  TexturePtr tex = sprite->TextureFor(r, side, side);
  if (!tex) return;
  if (!r.meshesAreCostly()) {
    r.DrawGeometry(tex.get(), verts, idx);
    return;
  }
  // The comparison is with the vertices the picture was painted from, not with the last frame, so
  // slow drift adds up: at 0.1 px a frame the fourth frame passes 0.34 and the picture is given
  // up. A changed tint or a texture from another size bucket ends it as well.
  if (k.texture && k.source.lock() == tex && k.tint == color && Within(pos, k.painted, kKeptTolerance)) {
    // The tint was painted in through the vertex colours; white keeps it from being applied twice.
    r.DrawTexture(*k.texture, k.at, 0, Color::White());
    k.drawn = true;
    return;
  }
  // A mesh at rest counts 0, 1, 2 and is painted on its third frame. If just the tint or texture
  // changed, the count carries on and the picture is repainted at once.
  k.stillFrames = Within(pos, k.last, kKeptTolerance) ? k.stillFrames + 1 : 0;
  k.last = pos;
  k.texture.reset();
  if (k.stillFrames >= kStillFramesToKeep) {
    // Whole pixels round the mesh, so the picture lands on the same pixels.
    RectF at{std::floor(lo.x) - 1, std::floor(lo.y) - 1, 0, 0};
    at.w = std::ceil(hi.x) + 1 - at.x;
    at.h = std::ceil(hi.y) + 1 - at.y;
    // The picture has its own origin, so the vertices are shifted by its corner. If no picture
    // comes back, they are shifted back below for the direct draw.
    for (Vertex& v : verts) v.pos = v.pos - Vec2{at.x, at.y};
    k.texture = r.PaintTexture(int(at.w), int(at.h), [&] { r.DrawGeometry(tex.get(), verts, idx); }, true);
    if (k.texture) {
      k.source = tex;
      k.tint = color;
      k.at = at;
      k.painted = pos;
      r.DrawTexture(*k.texture, k.at, 0, Color::White());
      k.drawn = true;
      return;
    }
    for (Vertex& v : verts) v.pos = v.pos + Vec2{at.x, at.y};
  }
  r.DrawGeometry(tex.get(), verts, idx);
}

void SpriteView::Draw(Renderer& r, const Camera& cam) {
  if (!sprite) return;
  if (auto* skin = object()->GetComponent<SkinnedSprite>(); skin && skin->enabled() && skin->bound()) {
    DrawSkinned(r, cam, *skin);
    return;
  }
  kept_.drawn = false;
  Transform& t = transform();
  // Zero in both axes means the sprite's own size; one nonzero axis is enough for the given size
  // to be used as it is.
  Vec2 base = (size.x != 0 || size.y != 0) ? size : sprite->worldSize();
  Vec3 scale = t.lossyScale();
  float ppu = cam.PixelsPerUnit();
  // A negative width or height means mirrored, so flipX together with a negative x scale cancels
  // out.
  float pw = base.x * scale.x * ppu * (flipX ? -1.f : 1.f);
  float ph = base.y * scale.y * ppu;
  if (std::abs(pw) < 0.5f || std::abs(ph) < 0.5f) return;
  TexturePtr tex = sprite->TextureFor(r, int(std::lround(std::abs(pw))), int(std::lround(std::abs(ph))));
  if (!tex) return;
  Vec2 c = cam.WorldToScreen(t.position());
  float angle = t.rotation();
  if (pw > 0 && ph > 0) {
    r.DrawTexture(*tex, {c.x - pw / 2, c.y - ph / 2, pw, ph}, angle, color);
    return;
  }
  // Mirrored: a quad with swapped uvs, turned the same way DrawTexture turns.
  std::vector<Vertex> v(4);
  // The uvs stay with their corners while the signed size moves the corners. With pw -100 the
  // corner at u 0 lands 50 pixels right of the centre, which mirrors the picture.
  const Vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (int i = 0; i < 4; ++i) {
    Vec2 local{corners[i].x * pw, corners[i].y * ph};  // screen axes, y down
    Vec2 w = Rotate({local.x, -local.y}, angle);        // turn in y-up, back to y-down
    v[i] = {{c.x + w.x, c.y - w.y}, color, {corners[i].x + 0.5f, corners[i].y + 0.5f}};
  }
  r.DrawGeometry(tex.get(), v, {0, 1, 2, 0, 2, 3});
}

}  // namespace wz

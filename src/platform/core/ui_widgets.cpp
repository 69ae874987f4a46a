/*
 * Draws images and runs buttons, and answers how alpha groups affect an object. Group settings
 * combine from the object itself up to the root: alphas multiply, while a single enabled group can
 * veto interaction or pointers. ImageView::DrawUI receives a screen rectangle that already
 * includes scaling, so it works out the drawn scale from it to size corners and shadow to match. A
 * button's pointer events set a pressed flag, and OnUpdate eases the press scale towards it.
 */
#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/core/ui_internal.h"
#include "platform/ui.h"

namespace wz {

namespace {
constexpr float kPressedScale = 0.94f;
constexpr float kPressSpeed = 25;  // per second, towards the pressed or rest size
const Color kShadow = Color::Hex(0x3E2723);
}  // namespace

// Recovers the total scale, including any press shrink, by comparing drawn pixels with layout
// size. A Rect 100 units tall at canvas scale 2, drawn 188 pixels high, gives 0.94. Width stands
// in when the height is near zero, and the transform's scale when both are.
float DrawnScale(const Component& graphic, RectF screenRect, float canvasScale) {
  Rect* rect = FindKind<Rect, kKindRect>(*graphic.object());
  if (!rect || canvasScale <= 0) return 1;
  Vec2 layout = rect->size();
  if (layout.y > 1e-3f) return screenRect.h / (layout.y * canvasScale);
  if (layout.x > 1e-3f) return screenRect.w / (layout.x * canvasScale);
  return std::abs(graphic.transform().lossyScale().y);
}

// ----------------------------------------------------------------- Graphic

float Graphic::GroupAlpha() const {
  float a = 1;
  for (const SceneObject* o = object(); o; o = o->parent())
    for (AlphaGroup* g : o->GetComponents<AlphaGroup>())
      if (g->enabled()) a *= g->alpha;
  return a;
}

bool GroupsAllowInteraction(const SceneObject& o) {
  for (const SceneObject* a = &o; a; a = a->parent())
    for (AlphaGroup* g : a->GetComponents<AlphaGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

bool Graphic::BlocksPointers() const {
  for (const SceneObject* o = object(); o; o = o->parent())
    for (AlphaGroup* g : o->GetComponents<AlphaGroup>())
      if (g->enabled() && !g->blocksRaycasts) return false;
  return true;
}

// --------------------------------------------------------------- ImageView

void ImageView::SetNativeSize() {
  if (!sprite) return;
  Rect* rect = object()->GetComponent<Rect>();
  if (!rect) rect = object()->AddComponent<Rect>();
  // This equals the final size where the anchors meet; on a stretched axis it is added to the
  // anchor span.
  rect->sizeDelta = {float(sprite->nativeWidth), float(sprite->nativeHeight)};
}

namespace {

RectF Grow(RectF r, float by) { return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

RectF FitSprite(const Sprite& s, RectF r) {
  if (s.nativeWidth <= 0 || s.nativeHeight <= 0 || r.w <= 0 || r.h <= 0) return r;
  float aspect = float(s.nativeWidth) / float(s.nativeHeight);
  float w = r.w, h = r.h;
  // A 200 by 100 sprite has aspect 2; in a 100 by 100 box the ratio 1 is smaller, so width stays
  // 100, height becomes 50 and the sprite starts 25 down.
  if (r.w / r.h > aspect) w = h * aspect;
  else h = w / aspect;
  return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
}

}  // namespace

void ImageView::DrawUI(Renderer& r, RectF rect, float alpha) {
  Color c = color;
  c.a *= alpha;
  // A button on the same object that can't be used fades its image to half, on top of the group
  // alpha.
  if (Button* b = object()->GetComponent<Button>(); b && !b->interactable) c.a *= 0.5f;
  if (c.a <= 0 || rect.w <= 0 || rect.h <= 0) return;
  const float cs = CanvasScale(r);
  const float k = DrawnScale(*this, rect, cs);
  // Converted to pixels, then capped at half the shorter side, where the ends become semicircles.
  const float radius = std::min(cornerRadius * cs * k, std::min(rect.w, rect.h) / 2);

  TexturePtr tex;
  RectF dst = rect;
  if (shape == ImageShape::Sprite && sprite) {
    if (preserveAspect) dst = FitSprite(*sprite, rect);
    tex = sprite->TextureFor(r, int(std::lround(dst.w)), int(std::lround(dst.h)));
  }
  const float angle = transform().rotation();

  auto fill = [&](RectF at, Color col) {
    switch (shape) {
      case ImageShape::Rect: r.FillRect(at, col); break;
      case ImageShape::RoundedRect:
        // A grown shadow layer gets a radius larger by the same margin, so its corners stay
        // concentric: 4 pixels more on each side turns radius 10 into 14.
        r.FillRoundedRect(at, std::min(radius + (at.w - rect.w) / 2, std::min(at.w, at.h) / 2), col);
        break;
      case ImageShape::Circle: r.FillCircle(at.Center(), std::min(at.w, at.h) / 2, col); break;
      case ImageShape::Sprite:
        // A sprite that yields no texture draws nothing; the plain rectangle is for an image with
        // no sprite set.
        if (tex) r.DrawTexture(*tex, at, angle, col);
        else if (!sprite) r.FillRect(at, col);
        break;
    }
  };

  if (shadow) {
    // Three widening layers make a soft edge; the shadow falls 10 px down.
    const float drop = 10 * cs * k, step = 4 * cs * k;
    RectF base = shape == ImageShape::Sprite ? dst : rect;
    base.y += drop;
    // The layers overlap, so the middle receives all three and the outermost ring just one. Each
    // follows the image's own alpha, so the shadow fades with it.
    for (int i = 0; i < 3; ++i) {
      Color s = kShadow;
      s.a = 0.09f * c.a;
      fill(Grow(base, step * float(i + 1)), s);
    }
  }
  fill(shape == ImageShape::Sprite ? dst : rect, c);
}

// ------------------------------------------------------------------ Button

void Button::Click() {
  if (!interactable || !object() || !object()->activeInHierarchy()) return;
  // A listener may add or remove listeners, or destroy the button's window.
  listeners_.Invoke();
}

// A press that begins while the button is disabled stays unpressed, even if the button is enabled
// before release.
void Button::OnPointerDown(const PointerEvent&) { pressed_ = interactable; }

void Button::OnPointerUp(const PointerEvent&) { pressed_ = false; }

void Button::OnPointerCancel(const PointerEvent&) { pressed_ = false; }

void Button::OnPointerClick(const PointerEvent&) { Click(); }

void Button::OnUpdate() {
  // Real time: buttons of the pause window still answer with the game stopped.
  float target = pressed_ && interactable ? kPressedScale : 1.f;
  // A 0.016 s frame covers 0.4 of the remaining distance, taking 1 to 0.976. From 0.04 s up the
  // cap lands on the target instead of overshooting.
  float t = std::min(1.f, Time::unscaledDeltaTime() * kPressSpeed);
  pressScale_ += (target - pressScale_) * t;
  // Easing alone would only creep closer, so the last thousandth is snapped and the resting scale
  // becomes exactly 1.
  if (std::abs(target - pressScale_) < 1e-3f) pressScale_ = target;
}

}  // namespace wz

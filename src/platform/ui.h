#pragma once
// The interface toolkit: screen canvases laid out on the 1080 x 1920
// reference canvas and scaled into the output, rectangles with anchors and
// pivot, images, labels, buttons, blockers, alpha groups, clipping masks and
// pointer routing. The scroll view, vertical layout, slider and toggle have
// headers of their own beside this one.
//
// Canvas space is y up, in reference pixels; 100 reference pixels are one
// world unit, and the canvas centre is the world camera's centre, so world
// and interface line up.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/listeners.h"
#include "platform/render.h"
#include "platform/sprites.h"

namespace wz {

constexpr float kReferenceWidth = 1080;
constexpr float kReferenceHeight = 1920;

// Output pixels per reference pixel for the current output size (fit).
float CanvasScale(const Renderer& r);

// A rectangle laid out in its parent: anchors are fractions of the parent rectangle,
// anchoredPosition is the pivot's offset from the anchor reference point,
// sizeDelta adds to the anchored size.
class Rect : public ComponentBase<Rect> {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};

  // Helpers for the common cases.
  Rect& Anchor(Vec2 min, Vec2 max) { anchorMin = min; anchorMax = max; return *this; }
  Rect& Anchor(Vec2 both) { anchorMin = anchorMax = both; return *this; }
  Rect& Pivot(Vec2 p) { pivot = p; return *this; }
  Rect& Pos(Vec2 p) { anchoredPosition = p; return *this; }
  Rect& Size(Vec2 s) { sizeDelta = s; return *this; }
  Rect& Stretch() { anchorMin = {0, 0}; anchorMax = {1, 1}; sizeDelta = {0, 0}; anchoredPosition = {0, 0}; return *this; }

  // The rectangle in canvas space (y up), before the object's scale.
  RectF CanvasRect() const;
  // The laid-out size, before scales (cheaper than CanvasRect: positions are not needed).
  Vec2 size() const;
  // Canvas-space point of this rectangle's pivot, with the object's
  // transform offset (tweens move transform.localPosition on top of the layout).
  Vec2 PivotCanvasPoint() const;
  // Screen (output pixels, y down) to a point local to this rectangle's pivot.
  Vec2 ScreenToLocal(Vec2 screen) const;
  // The on-screen rectangle, with the scales of the object and its parents.
  RectF ScreenRect() const;
  bool ContainsScreenPoint(Vec2 screen) const;
};

// Root of an interface tree. Canvases draw above the world in sortingOrder.
class Canvas : public ComponentBase<Canvas> {
 public:
  int sortingOrder = 0;
  static Vec2 CanvasSize(const Renderer& r);  // in reference pixels, >= 1080 x 1920
  Vec2 ScreenToCanvas(Vec2 screen) const;
  Vec2 CanvasToScreen(Vec2 canvas) const;
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  // Every canvas that is enabled in a live scene, in the order they were enabled.
  static std::vector<Canvas*> Live();
};

struct PointerEvent {
  Vec2 screen;  // output pixels, y down
  int pointerId = 0;
  Vec2 pressScreen;  // where the press began (drags)
  float wheel = 0;   // wheel events: notches, positive scrolls up
};

// A press that moves further than this, in canvas units, becomes a drag.
// About 9 dp on a phone whose screen is as wide as the reference canvas.
constexpr float kDragThreshold = 24;

// Components that take pointer events implement this. A press goes to the
// topmost graphic under the pointer that takes pointers and bubbles up to the
// nearest ancestor with a handler; that handler then captures the pointer:
// its moves and its release come to it wherever the pointer goes. A click
// needs the release over the same handler and no drag in between.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  // While pressed: the captured moves; otherwise the pointer hovering over it.
  virtual void OnPointerMove(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  // The press became a drag that a handler above took: no release and no
  // click follow (a pressed button lets go).
  virtual void OnPointerCancel(const PointerEvent&) {}
};

// Components that take drags implement this. A press that passes the drag
// threshold goes to the nearest drag handler at or above the pressed graphic,
// which then gets the moves as drags until the release.
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  // A press landed under it and may become its drag. True when the press
  // only stopped it (a coasting list): then that press clicks nothing.
  virtual bool OnDragPress(const PointerEvent&) { return false; }
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
};

// Components that take the mouse wheel: it goes to the nearest one at or above
// the topmost graphic under the mouse.
class WheelHandler {
 public:
  virtual ~WheelHandler() = default;
  virtual void OnWheel(const PointerEvent&) = 0;
};

// Buttons, sliders and toggles: they answer only while interactable and under
// no alpha group that forbids it; otherwise they swallow the press.
class Control {
 public:
  virtual ~Control() = default;
  bool interactable = true;
};
// No enabled alpha group at or above `o` forbids interaction.
bool GroupsAllowInteraction(const SceneObject& o);

// Anything drawn on a canvas. Drawn in hierarchy order under its canvas.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // takes pointers (a full-screen one is a blocker)
  virtual void DrawUI(Renderer& r, RectF screenRect, float alpha) = 0;
  // Effective alpha from the AlphaGroups above.
  float GroupAlpha() const;
  bool BlocksPointers() const;
};

enum class ImageShape { Sprite, Rect, RoundedRect, Circle };

class ImageView : public Graphic {
 public:
  SpritePtr sprite;
  ImageShape shape = ImageShape::Sprite;
  float cornerRadius = 36;       // reference pixels, for RoundedRect
  bool preserveAspect = true;
  // Soft shadow under panels and buttons.
  bool shadow = false;
  void SetNativeSize();  // sizes the Rect to the sprite's native size
  void DrawUI(Renderer& r, RectF screenRect, float alpha) override;
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<ImageView>(*this);
  }
};

enum class TextAlign { Left, Center, Right };

class Label : public Graphic {
 public:
  Label() { raycastTarget = false; }
  std::string text;
  float fontSize = 44;  // reference pixels
  FontWeight weight = FontWeight::Regular;
  TextAlign align = TextAlign::Center;
  bool wrap = false;     // break lines at the rectangle's width
  bool outline = false;  // dark outline for labels over pictures
  Color outlineColor = Color::Hex(0x5D4037);
  // Text too big for the rectangle is drawn smaller until it fits (wrapped
  // labels: every line between words, all lines within the height), down to
  // a quarter of fontSize; nothing is cut or spills.
  bool shrinkToFit = false;
  // A scale of the label's own object (a punch) grows the text only as far
  // as its rectangle at rest allows, fitted as above, so the punch never
  // spills over the labels and buttons beside it.
  bool keepScaleInBox = false;
  void SetText(std::string t) { text = std::move(t); }
  // Pixel size the text is drawn at for a rectangle of `w` x `h` output
  // pixels when it would be `px` unshrunk.
  int FittedPixelSize(Renderer& r, int px, float w, float h);
  void DrawUI(Renderer& r, RectF screenRect, float alpha) override;
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<Label>(*this);
  }

 private:
  // The last fit, so an unchanged label is measured once.
  struct Fit {
    std::string text;
    int px = 0;
    float w = -1, h = -1;
    bool wrap = false;
    FontWeight weight = FontWeight::Regular;
    int fitted = 0;
  } fit_;
};

// Click handlers that can be added, removed by key and all removed.
class Button : public ComponentBase<Button>, public PointerHandler, public Control {
 public:
  using Key = std::string;
  void AddListener(std::function<void()> fn, Key key = "") { listeners_.AddListener(std::move(fn), std::move(key)); }
  void RemoveListener(const Key& key) { listeners_.RemoveListener(key); }
  void RemoveAllListeners() { listeners_.RemoveAllListeners(); }
  size_t listenerCount() const { return listeners_.listenerCount(); }
  void Click();  // as if tapped (when interactable)
  // Drawn size factor while pressed (the graphic shrinks a little under the finger).
  float pressScale() const { return pressScale_; }
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnPointerCancel(const PointerEvent&) override;
  void OnPointerClick(const PointerEvent&) override;
  void OnUpdate() override;

 private:
  Listeners<> listeners_;
  bool pressed_ = false;
  float pressScale_ = 1;
};

// Transparency of a whole subtree; can also stop it taking pointers.
class AlphaGroup : public ComponentBase<AlphaGroup> {
 public:
  float alpha = 1;
  bool blocksRaycasts = true;
  bool interactable = true;
};

// Clips the drawing and the pointer hits of everything under its object to
// the object's rectangle (the object's own graphics are not clipped, so a
// panel keeps its shadow). Nested masks intersect. Graphics wholly outside
// a mask are neither drawn nor hit, so a long list costs little to draw.
class ClipMask : public ComponentBase<ClipMask> {
 public:
  // The nearest mask among the ancestors of `o`, the one that clips it, or
  // null; switch it off (SetEnabled(false)) to let the subtree draw whole.
  static ClipMask* Above(const SceneObject& o);
};

// Draws world drawables (a celebration's particles) at its place in the
// interface instead of in the world, so they layer with the window they
// belong to and a window opened later covers them.
class EffectLayer : public Graphic {
 public:
  EffectLayer() { raycastTarget = false; }
  void Add(Drawable* drawable);  // and takes it out of the world's drawing
  const std::vector<Ref<Handle<Drawable>>>& drawables() const { return drawables_; }
  void DrawUI(Renderer& r, RectF screenRect, float alpha) override;
  std::unique_ptr<Component> CloneComponent() const override { return std::make_unique<EffectLayer>(*this); }

 private:
  std::vector<Ref<Handle<Drawable>>> drawables_;
};

// Finds the topmost pointer-taking graphic at a screen point (tests and
// routing); masks clip what can be hit.
Graphic* RaycastUI(Vec2 screen);

// Engine hooks: route this frame's pointer events, draw every canvas.
struct InputEvent;
void RoutePointerEvents(const std::vector<InputEvent>& events);
// Lets go of every press without a click (an overlay took the app over).
void ReleasePointerPresses();
void DrawInterface(Renderer& r);

}  // namespace wz

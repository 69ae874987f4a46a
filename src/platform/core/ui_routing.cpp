#include <algorithm>
#include <optional>
#include <typeinfo>

#include "platform/core/engine_impl.h"
#include "platform/core/output_size.h"
#include "platform/core/ui_internal.h"
#include "platform/input.h"
#include "platform/overlay.h"
#include "platform/scroll_view.h"
#include "platform/sprites.h"
#include "platform/ui.h"

namespace wz {

namespace {

// A uniform scale about a screen point: pressed buttons shrink with their
// contents without touching anyone's localScale.
struct PressLook {
  float k = 1;
  Vec2 b;  // screen' = screen * k + b
  RectF Apply(RectF r) const { return {r.x * k + b.x, r.y * k + b.y, r.w * k, r.h * k}; }
  PressLook Then(float factor, Vec2 about) const {
    // Scale by `factor` about `about`, after this one.
    return {k * factor, b * factor + about * (1 - factor)};
  }
};

struct UiItem {
  Graphic* graphic;
  RectF rect;   // on screen
  int clip;     // index into UiFrame::clips, or -1
  float alpha;  // from the alpha groups above
  bool blocks;  // no group above lets pointers through
};

// Everything the interface draws this moment, in drawing order.
struct UiFrame {
  std::vector<UiItem> items;
  std::vector<RectF> clips;  // screen rectangles, nested masks already intersected
  std::vector<Canvas*> canvases;
  void Clear() {
    items.clear();
    clips.clear();
    canvases.clear();
  }
};

bool HasCanvas(const SceneObject& o) { return FindKind<Canvas, kKindCanvas>(o) != nullptr; }

// The interface is collected top-down, so every Rect is laid out once, from
// its parent's placement, and alpha groups and masks are carried down. Rows
// of a clipped scroll view that lie well outside it are skipped whole.
class Collector {
 public:
  explicit Collector(UiFrame& f) : f_(f), root_(CanvasRootRect()), mapping_(CurrentCanvasMapping()) {}

  void Canvas(Canvas& c) {
    SceneObject& o = *c.object();
    SceneObject* p = o.parent();
    Vec3 lossy = p ? p->transform.lossyScale() : Vec3{1, 1, 1};
    float alpha = 1;
    bool blocks = true;
    for (const SceneObject* a = p; a; a = a->parent())
      for (auto& comp : a->components())
        if (KindOf(*comp) & kKindGroup && comp->enabled()) {
          auto* g = static_cast<AlphaGroup*>(comp.get());
          alpha *= g->alpha;
          blocks = blocks && g->blocksRaycasts;
        }
    Visit(o, nullptr, lossy, {}, -1, alpha, blocks, nullptr, nullptr);
  }

 private:
  // `cullSelf`: skip this object whole when its rectangle lies outside it
  // (a row of a list); `cullRows`: the same for this object's children.
  void Visit(SceneObject& o, const RectPlacement* parent, Vec3 parentLossy, PressLook look, int clip,
             float alpha, bool blocks, const RectF* cullSelf, const RectF* cullRows) {
    const Vec3 ls = o.transform.localScale;
    const Vec3 lossy{parentLossy.x * ls.x, parentLossy.y * ls.y, parentLossy.z * ls.z};
    Rect* rect = nullptr;
    Button* button = nullptr;
    bool mask = false;
    ScrollView* scroll = nullptr;
    constexpr int kMaxGraphics = 4;  // on one object; more are found again below
    Graphic* graphics[kMaxGraphics];
    int graphicCount = 0;
    for (auto& c : o.components()) {
      Component* comp = c.get();
      const unsigned kind = KindOf(*comp);
      if (!kind) continue;
      if (kind & kKindRect) rect = static_cast<Rect*>(comp);
      if (kind & kKindMask) mask = mask || comp->enabled();
      if (kind & kKindButton) button = static_cast<Button*>(comp);
      if (kind & kKindScroll && comp->enabled()) scroll = static_cast<ScrollView*>(comp);
      if (kind & kKindGroup && comp->enabled()) {
        auto* g = static_cast<AlphaGroup*>(comp);
        alpha *= g->alpha;
        blocks = blocks && g->blocksRaycasts;
      }
      if (kind & kKindGraphic && comp->enabled()) {
        if (graphicCount < kMaxGraphics) graphics[graphicCount] = static_cast<Graphic*>(comp);
        ++graphicCount;
      }
    }

    RectPlacement placed;
    int childClip = clip;
    RectF rows;
    if (rect) {
      placed = PlaceRect(*rect, parent, root_, lossy);
      RectF screen = PlacedScreenRect(placed, rect->pivot, mapping_);
      if (button && button->enabled() && button->pressScale() != 1)
        look = look.Then(button->pressScale(), look.Apply(screen).Center());
      screen = look.Apply(screen);
      if (cullSelf && !Overlaps(screen, *cullSelf)) return;
      if (graphicCount > 0 && (clip < 0 || Overlaps(screen, f_.clips[size_t(clip)]))) {
        if (graphicCount <= kMaxGraphics) {
          for (int i = 0; i < graphicCount; ++i) f_.items.push_back({graphics[i], screen, clip, alpha, blocks});
        } else {
          for (auto& c : o.components())
            if (KindOf(*c) & kKindGraphic && c->enabled())
              f_.items.push_back({static_cast<Graphic*>(c.get()), screen, clip, alpha, blocks});
        }
      }
      if (mask) {
        f_.clips.push_back(clip < 0 ? screen : Intersect(screen, f_.clips[size_t(clip)]));
        childClip = int(f_.clips.size()) - 1;
        if (scroll) {
          const float m = scroll->offscreenMargin * mapping_.scale;
          rows = {screen.x - m, screen.y - m, screen.w + 2 * m, screen.h + 2 * m};
        }
      }
    }
    const SceneObject* content = scroll && mask && scroll->content() ? scroll->content()->object() : nullptr;
    for (size_t i = 0; i < o.childCount(); ++i) {
      SceneObject* ch = o.child(i);
      // A nested canvas draws in its own turn.
      if (!ch->activeSelf() || HasCanvas(*ch)) continue;
      Visit(*ch, rect ? &placed : nullptr, lossy, look, childClip, alpha, blocks, cullRows,
            ch == content ? &rows : nullptr);
    }
  }

  UiFrame& f_;
  RectF root_;
  CanvasMapping mapping_;
};

// Every graphic on every live canvas, in drawing order, into `frame`.
const UiFrame& CollectInterface(UiFrame& frame) {
  frame.Clear();
  if (!Engine::Exists()) return frame;
  frame.canvases = Canvas::Live();
  std::stable_sort(frame.canvases.begin(), frame.canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  Collector collect(frame);
  for (Canvas* c : frame.canvases) collect.Canvas(*c);
  return frame;
}

// The handler a graphic's pointers go to: the nearest one up the tree.
Component* HandlerFor(Graphic* g) {
  for (SceneObject* o = g->object(); o; o = o->parent()) {
    for (auto& c : o->components()) {
      if (!c->enabled() || !dynamic_cast<PointerHandler*>(c.get())) continue;
      // Controls that may not answer take the press and do nothing.
      if (auto* ctl = dynamic_cast<Control*>(c.get());
          ctl && (!ctl->interactable || !GroupsAllowInteraction(*o)))
        return nullptr;
      return c.get();
    }
  }
  return nullptr;
}

Component* HandlerAt(Vec2 screen) {
  Graphic* g = RaycastUI(screen);
  return g ? HandlerFor(g) : nullptr;
}

// One pointer from its press to its release.
struct Press {
  int pointerId = 0;
  Vec2 at;                     // where it went down
  Handle<Component> handler;   // took the press; empty once its drag went elsewhere
  Handle<SceneObject> target;  // the pressed graphic's object: drags look for a handler from here
  Handle<Component> dragger;   // the drag handler, once the press became a drag
  bool pastThreshold = false;
  bool dragging = false;
  bool clicks = true;  // false when the press only stopped a moving list
};

struct Routing {
  std::vector<Press> presses;
  std::vector<int> ignored;  // fingers that went down while another one plays
};

Routing& State() {
  auto& slot = EngineImpl().pointerRouting;
  if (!slot) slot = std::make_shared<Routing>();
  return *static_cast<Routing*>(slot.get());
}

Press* FindPress(Routing& s, int id) {
  for (Press& p : s.presses)
    if (p.pointerId == id) return &p;
  return nullptr;
}

bool DraggedByAnother(const Routing& s, const Component* c, int id) {
  for (const Press& p : s.presses)
    if (p.pointerId != id && p.dragging && p.dragger.get() == c) return true;
  return false;
}

// The nearest drag handler at or above `o` that may take a drag now.
Component* DragHandlerFrom(const Routing& s, SceneObject* o, int id) {
  for (; o; o = o->parent()) {
    for (auto& c : o->components()) {
      if (!c->enabled() || !dynamic_cast<DragHandler*>(c.get())) continue;
      if (auto* ctl = dynamic_cast<Control*>(c.get());
          ctl && (!ctl->interactable || !GroupsAllowInteraction(*o)))
        continue;  // a disabled slider in a list lets the list scroll
      if (DraggedByAnother(s, c.get(), id)) continue;
      return c.get();
    }
  }
  return nullptr;
}

PointerHandler* AsPointer(Component* c) { return dynamic_cast<PointerHandler*>(c); }
DragHandler* AsDrag(Component* c) { return dynamic_cast<DragHandler*>(c); }

float ScreenToCanvasUnits(float pixels) {
  float s = CurrentCanvasMapping().scale;
  return s > 0 ? pixels / s : pixels;
}

// Ends a press that gets no proper release (the same pointer went down again).
void CancelPress(Press p, const PointerEvent& pe) {
  if (Component* h = p.handler.get()) AsPointer(h)->OnPointerCancel(pe);
  if (Component* d = p.dragger.get(); d && p.dragging) AsDrag(d)->OnEndDrag(pe);
}

void PointerDown(Routing& s, const InputEvent& e) {
  PointerEvent pe{e.screen, e.pointerId, e.screen};
  if (Press* old = FindPress(s, e.pointerId)) {
    Press p = *old;
    std::erase_if(s.presses, [&](const Press& q) { return q.pointerId == e.pointerId; });
    CancelPress(p, pe);
  }
  // The game is played with one finger: while one is down, the others are ignored.
  if (!s.presses.empty() && !Engine::Get().multiTouch()) {
    s.ignored.push_back(e.pointerId);
    return;
  }
  Graphic* g = RaycastUI(e.screen);
  Press press;
  press.pointerId = e.pointerId;
  press.at = e.screen;
  if (g) {
    press.target = Handle<SceneObject>(g->object());
    press.handler = Handle<Component>(HandlerFor(g));
  }
  s.presses.push_back(press);
  if (Component* d = DragHandlerFrom(s, press.target.get(), e.pointerId); d && AsDrag(d)->OnDragPress(pe))
    if (Press* p = FindPress(s, e.pointerId)) p->clicks = false;
  if (Component* h = press.handler.get()) AsPointer(h)->OnPointerDown(pe);
}

void PointerMove(Routing& s, const InputEvent& e) {
  if (std::find(s.ignored.begin(), s.ignored.end(), e.pointerId) != s.ignored.end()) return;
  Press* p = FindPress(s, e.pointerId);
  if (!p) {
    // Hover: the mouse moving with no button down.
    if (Component* h = HandlerAt(e.screen)) AsPointer(h)->OnPointerMove({e.screen, e.pointerId, e.screen});
    return;
  }
  PointerEvent pe{e.screen, e.pointerId, p->at};
  if (!p->pastThreshold && ScreenToCanvasUnits((e.screen - p->at).Length()) > kDragThreshold) {
    p->pastThreshold = true;
    if (Component* d = DragHandlerFrom(s, p->target.get(), e.pointerId)) {
      p->dragger = Handle<Component>(d);
      p->dragging = true;
      // The press is the drag handler's now: the pressed control lets go, no click.
      Handle<Component> pressed = p->handler;
      if (pressed && pressed.get() != d) {
        p->handler.reset();
        AsPointer(pressed.get())->OnPointerCancel(pe);
      }
      p = FindPress(s, e.pointerId);
      if (!p) return;
      if (Component* dd = p->dragger.get()) AsDrag(dd)->OnBeginDrag(pe);
      p = FindPress(s, e.pointerId);
      if (!p) return;
    }
  }
  if (p->dragging) {
    if (Component* d = p->dragger.get()) AsDrag(d)->OnDrag(pe);
  } else if (Component* h = p->handler.get()) {
    AsPointer(h)->OnPointerMove(pe);
  }
}

void PointerUp(Routing& s, const InputEvent& e) {
  if (auto it = std::find(s.ignored.begin(), s.ignored.end(), e.pointerId); it != s.ignored.end()) {
    s.ignored.erase(it);
    return;
  }
  Press* found = FindPress(s, e.pointerId);
  if (!found) return;
  Press p = *found;
  std::erase_if(s.presses, [&](const Press& q) { return q.pointerId == e.pointerId; });
  PointerEvent pe{e.screen, e.pointerId, p.at};
  if (Component* h = p.handler.get()) AsPointer(h)->OnPointerUp(pe);
  if (p.dragging) {
    if (Component* d = p.dragger.get()) AsDrag(d)->OnEndDrag(pe);
    return;
  }
  // OnPointerUp may have destroyed the handler; a click needs the release over it.
  if (p.clicks && p.handler && HandlerAt(e.screen) == p.handler.get())
    AsPointer(p.handler.get())->OnPointerClick(pe);
}

void Wheel(const InputEvent& e) {
  Graphic* g = RaycastUI(e.screen);
  if (!g) return;
  PointerEvent pe{e.screen, e.pointerId, e.screen, e.wheel};
  for (SceneObject* o = g->object(); o; o = o->parent())
    for (auto& c : o->components())
      if (auto* w = dynamic_cast<WheelHandler*>(c.get()); w && c->enabled()) {
        w->OnWheel(pe);
        return;
      }
}

}  // namespace

Graphic* RaycastUI(Vec2 screen) {
  // The bars around the picture take nothing, whatever strays into them.
  // Pointer positions name pixels, so the viewport's far edges are outside.
  const RectF area = DrawArea();
  if (screen.x < area.x || screen.y < area.y || screen.x >= area.x + area.w ||
      screen.y >= area.y + area.h)
    return nullptr;
  // Buffers are kept between calls; nothing runs while one is read.
  static UiFrame hits;
  const UiFrame& f = CollectInterface(hits);
  const bool holds = Overlay::HoldsApp();
  for (auto it = f.items.rbegin(); it != f.items.rend(); ++it) {
    if (!it->graphic->raycastTarget || !it->blocks || !it->rect.Contains(screen)) continue;
    if (it->clip >= 0 && !f.clips[size_t(it->clip)].Contains(screen)) continue;
    // While an overlay holds the app, the game's interface behind it takes nothing.
    if (holds && !Overlay::IsOnOverlay(*it->graphic->object())) continue;
    return it->graphic;
  }
  return nullptr;
}

ClipMask* ClipMask::Above(const SceneObject& o) {
  for (const SceneObject* a = o.parent(); a; a = a->parent())
    if (auto* m = a->GetComponent<ClipMask>()) return m;
  return nullptr;
}

void RoutePointerEvents(const std::vector<InputEvent>& events) {
  if (!Engine::Exists()) return;
  Routing& s = State();
  for (const InputEvent& e : events) {
    switch (e.type) {
      case InputEvent::Type::PointerDown:
        PointerDown(s, e);
        break;
      case InputEvent::Type::PointerMove:
        PointerMove(s, e);
        break;
      case InputEvent::Type::PointerUp:
        PointerUp(s, e);
        break;
      case InputEvent::Type::Wheel:
        Wheel(e);
        break;
      default:
        break;
    }
  }
}

void ReleasePointerPresses() {
  if (!Engine::Exists()) return;
  Routing& s = State();
  // Every press ends as if cancelled; the fingers stay ignored until they lift.
  std::vector<Press> presses = std::move(s.presses);
  s.presses.clear();
  for (const Press& p : presses) {
    s.ignored.push_back(p.pointerId);
    CancelPress(p, {p.at, p.pointerId, p.at});
  }
}

void DrawInterface(Renderer& r) {
  ScopedOutput output(r);
  static UiFrame drawn;
  const UiFrame& f = CollectInterface(drawn);
  int clip = -1;
  for (const UiItem& item : f.items) {
    if (item.clip != clip) {
      clip = item.clip;
      r.SetClip(clip < 0 ? std::nullopt : std::optional<RectF>(f.clips[size_t(clip)]));
    }
    // An earlier graphic's drawing never destroys objects, so the list holds.
    item.graphic->DrawUI(r, item.rect, item.alpha);
  }
  if (clip >= 0) r.SetClip(std::nullopt);
}

}  // namespace wz

#include <algorithm>

#include "platform/core/engine_impl.h"
#include "platform/core/output_size.h"
#include "platform/input.h"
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
  RectF rect;
};

void CollectUnder(SceneObject& o, PressLook look, std::vector<UiItem>& out) {
  Rect* rect = o.GetComponent<Rect>();
  if (Button* b = o.GetComponent<Button>(); b && b->enabled() && b->pressScale() != 1 && rect)
    look = look.Then(b->pressScale(), look.Apply(rect->ScreenRect()).Center());
  if (rect)
    for (auto& c : o.components())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled())
        out.push_back({g, look.Apply(rect->ScreenRect())});
  for (size_t i = 0; i < o.childCount(); ++i) {
    SceneObject* ch = o.child(i);
    // A nested canvas draws in its own turn.
    if (!ch->activeSelf() || ch->GetComponent<Canvas>()) continue;
    CollectUnder(*ch, look, out);
  }
}

// Every graphic on every live canvas, in drawing order.
std::vector<UiItem> CollectInterface() {
  std::vector<UiItem> items;
  if (!Engine::Exists()) return items;
  std::vector<Canvas*> canvases;
  EngineImpl().ForEachLiveRoot([&](SceneObject& root) {
    root.Walk(false, [&](const SceneObject& o) {
      for (Canvas* c : o.GetComponents<Canvas>())
        if (c->enabled()) {
          canvases.push_back(c);
          break;
        }
      return true;
    });
  });
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (Canvas* c : canvases) CollectUnder(*c->object(), {}, items);
  return items;
}

// The handler a graphic's pointers go to: the nearest one up the tree.
Component* HandlerFor(Graphic* g) {
  for (SceneObject* o = g->object(); o; o = o->parent()) {
    for (auto& c : o->components()) {
      if (!c->enabled() || !dynamic_cast<PointerHandler*>(c.get())) continue;
      // Buttons under a group that is not interactable take nothing.
      if (dynamic_cast<Button*>(c.get()))
        for (const SceneObject* a = o; a; a = a->parent())
          for (AlphaGroup* grp : a->GetComponents<AlphaGroup>())
            if (grp->enabled() && !grp->interactable) return nullptr;
      return c.get();
    }
  }
  return nullptr;
}

Component* HandlerAt(Vec2 screen) {
  Graphic* g = RaycastUI(screen);
  return g ? HandlerFor(g) : nullptr;
}

Handle<Component>& Pressed() {
  static Handle<Component> pressed;
  return pressed;
}

}  // namespace

Graphic* RaycastUI(Vec2 screen) {
  // The bars around the picture take nothing, whatever strays into them.
  // Pointer positions name pixels, so the viewport's far edges are outside.
  const RectF area = DrawArea();
  if (screen.x < area.x || screen.y < area.y || screen.x >= area.x + area.w ||
      screen.y >= area.y + area.h)
    return nullptr;
  std::vector<UiItem> items = CollectInterface();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    Graphic* g = it->graphic;
    if (g->raycastTarget && it->rect.Contains(screen) && g->BlocksPointers()) return g;
  }
  return nullptr;
}

void RoutePointerEvents(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    PointerEvent pe{e.screen, 0};
    switch (e.type) {
      case InputEvent::Type::PointerDown: {
        Component* h = HandlerAt(e.screen);
        Pressed() = Handle<Component>(h);
        if (h) dynamic_cast<PointerHandler*>(h)->OnPointerDown(pe);
        break;
      }
      case InputEvent::Type::PointerMove:
        if (Component* h = HandlerAt(e.screen)) dynamic_cast<PointerHandler*>(h)->OnPointerMove(pe);
        break;
      case InputEvent::Type::PointerUp: {
        Component* pressed = Pressed().get();
        Pressed().reset();
        if (!pressed) break;
        Handle<Component> keep(pressed);
        dynamic_cast<PointerHandler*>(pressed)->OnPointerUp(pe);
        // OnPointerUp may have destroyed the handler.
        if (keep && HandlerAt(e.screen) == keep.get())
          dynamic_cast<PointerHandler*>(keep.get())->OnPointerClick(pe);
        break;
      }
      default:
        break;
    }
  }
}

void DrawInterface(Renderer& r) {
  ScopedOutput output(r);
  for (const UiItem& item : CollectInterface()) {
    Graphic* g = item.graphic;
    // An earlier graphic's drawing never destroys objects, so the list holds.
    g->DrawUI(r, item.rect, g->GroupAlpha());
  }
}

}  // namespace wz

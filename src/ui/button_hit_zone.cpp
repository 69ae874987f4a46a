#include "ui/button_hit_zone.h"

#include <algorithm>
#include <vector>

using namespace wz;

void ButtonHitZone::OnValidate() {
  Rect* rect = object()->GetComponent<Rect>();
  if (!rect) return;
  const Vec2 size = rect->size();
  width = std::max(width, size.x);
  height = std::max(height, size.y);
  anchorMin = rect->anchorMin;
  anchorMax = rect->anchorMax;
  pivot = rect->pivot;
}

void ButtonHitZone::createHitZone() {
  if (created) return;
  created = true;
  SceneObject* zone = object()->CreateChild("Button Hit Zone");
  zone->SetLayer(object()->layer());
  auto* rect = zone->AddComponent<Rect>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->pivot = pivot;
  zone->transform.localPosition = {0, 0, 0};
  zone->transform.localScale = {1, 1, 1};
  rect->anchoredPosition = {0, 0};
  // The size itself, also where the anchors stretch over the button.
  Vec2 stretched{0, 0};
  if (Rect* button = object()->GetComponent<Rect>())
    stretched = {(anchorMax.x - anchorMin.x) * button->size().x,
                 (anchorMax.y - anchorMin.y) * button->size().y};
  rect->sizeDelta = Vec2{width, height} - stretched;
  zone->AddComponent<EmptyGraphic>();
  auto* trigger = zone->AddComponent<PointerTrigger>();
  trigger_ = trigger;
  AddForwarders(*trigger);
}

void ButtonHitZone::addEventTriggerListener(PointerTrigger& trigger, PointerEventType eventType,
                                            PointerTrigger::Callback method) {
  trigger.Add(eventType, std::move(method));
}

void ButtonHitZone::AddForwarders(PointerTrigger& trigger) {
  // A press that turns into a list's drag cancels instead of coming up: the
  // button must hear that too, or it would stay pressed.
  for (PointerEventType type :
       {PointerEventType::Down, PointerEventType::Up, PointerEventType::Click, PointerEventType::Cancel}) {
    Handle<ButtonHitZone> self(this);
    addEventTriggerListener(trigger, type, [self, type](const PointerEvent& e) {
      if (ButtonHitZone* z = self.get()) z->Forward(type, e);
    });
  }
}

void ButtonHitZone::Forward(PointerEventType eventType, const PointerEvent& e) {
  SceneObject* button = object();
  if (!button || !button->activeInHierarchy()) return;
  // Gathered first: a click may close the button's window.
  std::vector<Handle<Component>> handlers;
  for (auto& c : button->components()) {
    if (!c->enabled() || !dynamic_cast<PointerHandler*>(c.get())) continue;
    // A control that may not answer swallows the touch, as on itself.
    if (auto* ctl = dynamic_cast<Control*>(c.get());
        ctl && (!ctl->interactable || !GroupsAllowInteraction(*button)))
      return;
    handlers.emplace_back(c.get());
  }
  for (const Handle<Component>& h : handlers) {
    auto* p = dynamic_cast<PointerHandler*>(h.get());
    if (!p) continue;
    switch (eventType) {
      case PointerEventType::Down:
        p->OnPointerDown(e);
        break;
      case PointerEventType::Up:
        p->OnPointerUp(e);
        break;
      case PointerEventType::Click:
        p->OnPointerClick(e);
        break;
      case PointerEventType::Move:
        p->OnPointerMove(e);
        break;
      case PointerEventType::Cancel:
        p->OnPointerCancel(e);
        break;
    }
  }
}

void ButtonHitZone::RemapReferences(const CloneMap& map) {
  // A copied zone must hand its touches to the copied button, not the original.
  Handle<PointerTrigger> copied = map.Map(trigger_);
  if (copied == trigger_) return;
  trigger_ = copied;
  if (PointerTrigger* t = trigger_.get()) {
    t->triggers.clear();
    AddForwarders(*t);
  }
}

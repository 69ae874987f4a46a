/*
 * Keeps a count of the colliders inside the line's sensor and draws the line as dashes. Enter and
 * leave events change the list of handles and the public count in step, and a pass over the list
 * in each late update takes off the entries that no longer belong to an animal in play.
 */
#include "gameplay/dashed_line.h"

#include <algorithm>

#include "gameplay/jelly.h"

void DashedLine::OnSensorEnter(wz::Collider* other) {
  ++triggerStayCount;
  if (other) inside_.emplace_back(other);
  triggeredJelly = other ? other->object()->GetComponentInParent<Jelly>() : nullptr;
}

void DashedLine::OnSensorLeave(wz::Collider* other) {
  // A collider already taken off (its animal left play) is not counted twice.
  auto it = std::find_if(inside_.begin(), inside_.end(), [other](const auto& h) { return h.get() == other; });
  if (it == inside_.end()) return;
  inside_.erase(it);
  --triggerStayCount;
}

int DashedLine::StayCount() {
  size_t before = inside_.size();
  std::erase_if(inside_, [](const wz::Handle<wz::Collider>& h) {
    wz::Collider* c = h.get();
    if (!c || c->object()->isDestroyed() || !c->object()->activeInHierarchy()) return true;
    Jelly* animal = c->object()->GetComponentInParent<Jelly>();
    return animal && animal->collided;  // merging: it is leaving the field
  });
  triggerStayCount -= int(before - inside_.size());
  return triggerStayCount;
}

void DashedLine::Draw(wz::Renderer& r, const wz::Camera& cam) {
  wz::Vec2 origin = transform().position().xy();
  wz::Vec2 dir = vertical ? wz::Vec2{0, -1} : wz::Vec2{1, 0};
  // A vertical guide hangs down from its origin, while a horizontal line is centred on it, so a
  // length of 9.6 starts 4.8 units to the left.
  wz::Vec2 start = vertical ? origin : origin - dir * (length * 0.5f);
  float px = thickness * cam.PixelsPerUnit();
  for (float s = 0; s < length; s += dash + gap) {
    // The last dash is cut at the line's end: with a length of 9.3 the dash starting at 9.2 stops
    // at 9.3, not at 9.48.
    float e = std::min(length, s + dash);
    r.DrawLine(cam.WorldToScreen(start + dir * s), cam.WorldToScreen(start + dir * e), px, color);
  }
}

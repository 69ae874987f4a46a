#include "gameplay/dashed_line.h"

#include "gameplay/jelly.h"

void DashedLine::OnSensorEnter(wz::Collider* other) {
  ++triggerStayCount;
  triggeredJelly = other ? other->object()->GetComponentInParent<Jelly>() : nullptr;
}

void DashedLine::OnSensorLeave(wz::Collider*) { --triggerStayCount; }

void DashedLine::Draw(wz::Renderer& r, const wz::Camera& cam) {
  wz::Vec2 origin = transform().position().xy();
  wz::Vec2 dir = vertical ? wz::Vec2{0, -1} : wz::Vec2{1, 0};
  wz::Vec2 start = vertical ? origin : origin - dir * (length * 0.5f);
  float px = thickness * cam.PixelsPerUnit();
  for (float s = 0; s < length; s += dash + gap) {
    float e = std::min(length, s + dash);
    r.DrawLine(cam.WorldToScreen(start + dir * s), cam.WorldToScreen(start + dir * e), px, color);
  }
}

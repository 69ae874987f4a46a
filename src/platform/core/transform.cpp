// Local and world poses of scene objects.
#include "platform/core/engine_impl.h"

namespace wz {

SceneObject* Transform::parent() const { return owner_ ? owner_->parent() : nullptr; }

// Scales the local offset by the parent's world scale, then rotates it: local (1, 0) under a
// parent at (10, 0), scale 2, turned 180 degrees, lands at (8, 0). z is only added, neither scaled
// nor rotated.
Vec3 Transform::position() const {
  SceneObject* p = parent();
  if (!p) return localPosition;
  const Transform& pt = p->transform;
  Vec3 ps = pt.lossyScale();
  Vec2 off = Rotate({localPosition.x * ps.x, localPosition.y * ps.y}, pt.rotation());
  Vec3 pp = pt.position();
  return {pp.x + off.x, pp.y + off.y, pp.z + localPosition.z};
}

void Transform::SetPosition(Vec3 world) {
  SceneObject* p = parent();
  if (!p) {
    localPosition = world;
    return;
  }
  Vec2 l = p->transform.InverseTransformPoint(world.xy());
  localPosition = {l.x, l.y, world.z - p->transform.position().z};
}

float Transform::rotation() const {
  SceneObject* p = parent();
  return p ? p->transform.rotation() + localRotation : localRotation;
}

void Transform::SetRotation(float worldDegrees) {
  SceneObject* p = parent();
  // 90 under a parent at 30 stores 60, so rotation() adds up to 90 again.
  localRotation = p ? worldDegrees - p->transform.rotation() : worldDegrees;
}

Vec3 Transform::lossyScale() const {
  SceneObject* p = parent();
  if (!p) return localScale;
  Vec3 ps = p->transform.lossyScale();
  return {ps.x * localScale.x, ps.y * localScale.y, ps.z * localScale.z};
}

Vec2 Transform::InverseTransformPoint(Vec2 world) const {
  Vec3 p = position();
  // Undoes position() in reverse order: offset, rotation, then scale.
  Vec2 d = Rotate(world - p.xy(), -rotation());
  Vec3 s = lossyScale();
  // An axis scaled to 0 can't be inverted and gives 0.
  return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0};
}

}  // namespace wz

/*
 * Shifts its object by the target's movement since the previous late update, times
 * parallaxStrength, so it keeps its own starting offset. At 0.1, a target move of 10 shifts it by
 * 1.
 */
#include "ui/parallax.h"

#include "platform/sprites.h"

using namespace wz;

void Parallax::OnStart() {
  if (!followingTarget)
    if (Camera* cam = Camera::main()) followingTarget = cam->object();
  if (SceneObject* target = followingTarget.get()) targetPrevPos = target->transform.position();
}

void Parallax::OnLateUpdate() {
  SceneObject* target = followingTarget.get();
  if (!target) return;
  const Vec3 now = target->transform.position();
  Vec3 move = (now - targetPrevPos) * parallaxStrength;
  // Stored before the vertical part is dropped, so ignored movement never builds up.
  targetPrevPos = now;
  if (disableVerticalParallax) move.y = 0;
  if (move == Vec3{}) return;
  transform().SetPosition(transform().position() + move);
}


#pragma once
// A layer that moves a fraction of its target's movement (the camera's,
// unless told otherwise), so a backdrop seems to lie farther away than the
// field.
#include "platform/engine.h"

class Parallax : public wz::ComponentBase<Parallax> {
 public:
  wz::Ref<wz::Handle<wz::SceneObject>> followingTarget;  // none: the main camera
  float parallaxStrength = 0.1f;
  bool disableVerticalParallax = false;
  wz::Vec3 targetPrevPos;  // the target's position at the previous frame

  void OnStart() override;
  // After every update, so the target has made this frame's move.
  void OnLateUpdate() override;
};

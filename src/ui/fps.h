#pragma once
// Sets the engine's frame rate from a scene object: when the designer checks
// the value and when the object comes alive.
#include "platform/engine.h"

class FPS : public wz::ComponentBase<FPS> {
 public:
  int targetFrameRate = 60;

  // Applies targetFrameRate to the engine.
  void OnValidate();
  void OnCreate() override { OnValidate(); }
};

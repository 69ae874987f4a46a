#pragma once
// A button of the next-animal choice: it pulses gently while shown and,
// tapped, tells the game which animal the player chose.
#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

class SelectNewAnimalElement : public wz::ComponentBase<SelectNewAnimalElement> {
 public:
  static constexpr float kPulseScale = 0.9f;
  static constexpr float kPulseSeconds = 1.f;  // each way

  wz::Button* btSelect = nullptr;
  int animalIndex = 0;  // the catalogue id this button chooses
  wz::NotCopied<wz::TweenPtr> seq;  // the pulse; a copy pulses on its own

  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnClick();
};

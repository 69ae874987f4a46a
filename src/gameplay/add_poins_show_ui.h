#pragma once
// The floating "+points" label of a merge, with "+coins" under it.
#include "platform/engine.h"
#include "platform/sprites.h"
#include "platform/ui.h"

class AddPoinsShowUI : public wz::ComponentBase<AddPoinsShowUI> {
 public:
  wz::Label* pointsLabel = nullptr;  // on the root of the label object
  wz::Label* coinsLabel = nullptr;   // inside it
  void Show(wz::Camera* cam, wz::Vec3 pos, int points, int coins);
  void RemapReferences(const wz::CloneMap& map) override {
    pointsLabel = map.Map(pointsLabel);
    coinsLabel = map.Map(coinsLabel);
  }
};

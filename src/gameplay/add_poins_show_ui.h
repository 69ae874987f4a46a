#pragma once
// The floating "+points" label of a merge, with "+coins" under it. Labels
// of merges that finish together keep apart: a new one starts below every
// rising label it would run into, so they rise one under another.
#include "platform/engine.h"
#include "platform/sprites.h"
#include "platform/ui.h"

class AddPoinsShowUI : public wz::ComponentBase<AddPoinsShowUI> {
 public:
  static constexpr float RISE = 300;  // canvas units over the first half second
  static constexpr float GROWN = 1.3f;

  wz::Label* pointsLabel = nullptr;  // on the root of the label object
  wz::Label* coinsLabel = nullptr;   // inside it
  void Show(wz::Camera* cam, wz::Vec3 pos, int points, int coins);
  void RemapReferences(const wz::CloneMap& map) override {
    pointsLabel = map.Map(pointsLabel);
    coinsLabel = map.Map(coinsLabel);
  }

 private:
  // Where a label would start so that it meets none of the labels still rising.
  wz::Vec2 ClearStart(wz::Vec2 wanted) const;
  // Its width and height grown, around its start (canvas units).
  wz::Vec2 Extent() const;

  bool started_ = false;
  wz::Vec2 start_;
};

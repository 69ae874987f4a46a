#pragma once
// The floating "+points" label of a merge, with "+coins" under it. Labels
// of merges that finish together keep apart: a new one starts below every
// rising label it would run into, so they rise one under another. Given a
// box, a label's whole flight, grown and risen, stays inside it: one that
// would start beyond a wall or below the floor starts inside instead, and one
// with no room left under the others rises beside them.
#include "platform/engine.h"
#include "platform/sprites.h"
#include "platform/ui.h"

class AddPoinsShowUI : public wz::ComponentBase<AddPoinsShowUI> {
 public:
  static constexpr float RISE = 300;  // canvas units over the first half second
  static constexpr float GROWN = 1.3f;

  wz::Ref<wz::Label*> pointsLabel;  // on the root of the label object
  wz::Ref<wz::Label*> coinsLabel;   // inside it
  // The box, in the local units of the label's parent; none while min > max.
  wz::Vec2 boundsMin{1, 1}, boundsMax{0, 0};
  void Show(wz::Camera* cam, wz::Vec3 pos, int points, int coins);

 private:
  // How far the grown label reaches from its pivot (canvas units).
  struct Reach {
    float halfWidth = 0, above = 0, below = 0;
  };
  // Where a label would start so that it meets none of the labels still
  // rising, inside the box when there is one.
  wz::Vec2 ClearStart(wz::Vec2 wanted) const;
  // Starting below every rising label in its way from `at`.
  wz::Vec2 StackUnder(wz::Vec2 at) const;
  Reach Extent() const;

  bool started_ = false;
  wz::Vec2 start_;
};

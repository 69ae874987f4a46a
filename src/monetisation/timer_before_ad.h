#pragma once
// The advert break: the drop the player has just released waits behind a
// short countdown ("Ad break in 3", 2, 1, each for 0.75 s of real time) with
// the game stopped; then the interstitial is asked for, the window closes and
// the drop goes on while the advert covers the game.
#include <functional>

#include "platform/tween.h"
#include "platform/ui.h"
#include "ui/window.h"

class TimerBeforeAd : public WindowOf<TimerBeforeAd> {
 public:
  static constexpr int kCount = 3;
  static constexpr float kStepSeconds = 0.75f;

  wz::Ref<wz::Label*> message;
  // What runs when the break is over (the drop's continuation).
  std::function<void()> callback;
  int counter = kCount;

  static TimerBeforeAd* Build(wz::SceneObject* canvas);

  void Show(std::function<void()> onBreakOver);
  // One step of the countdown; schedules the next itself.
  void AdBreak();
  // Closes the window, gives the game its time back and runs the callback.
  void AfterCloseAd();
  // For a host whose advert could not be shown: the same as AfterCloseAd.
  void ErrorFullscreenAd();

  void RemapReferences(const wz::CloneMap& map) override;

 private:
  // A break runs from Show to AfterCloseAd; the callback goes on once per break.
  bool inBreak_ = false;
  wz::TweenPtr step_;
};

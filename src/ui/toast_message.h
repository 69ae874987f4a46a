#pragma once
// The toast strip: a short message that slides up from below the screen,
// stays three seconds and fades away, on real time, so it also runs while a
// window has stopped the game. Anything shows one by emitting "SHOW_TOAST"
// with the text. The strip ignores messages until an empty one arms it (the
// game scene's controller sends it when the scene has started).
//
// It is built once with the loading scene and lives across scene loads, so
// it is listening long before any game scene arms it, and a toast under way
// when the game scene reloads (a restart) finishes on the new one.
//
// It never covers a control the player can reach: it is read at the lowest
// place, from its usual one up, where it lies clear of every button, slider
// and toggle that a tap would reach (those under a window's blocker do not
// count), and it glides to another such place when a window opens under it.
#include <deque>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

class ToastMessage : public wz::ComponentBase<ToastMessage> {
 public:
  static constexpr float SLIDE_SECONDS = 0.5f;
  static constexpr float STAY_SECONDS = 3.f;
  static constexpr float FADE_SECONDS = 0.4f;
  // A message that cuts a shown one short slides in this long after.
  static constexpr float NEXT_SECONDS = 0.5f;

  // [0]: the rest, out of sight below the screen; [1]: where it is read.
  wz::Vec2 positions[2];
  wz::Ref<wz::Label*> toastText;
  wz::Ref<wz::AlphaGroup*> canvasGroup;
  // The delayed hide of a fully shown message, waiting its three seconds.
  wz::TweenPtr hideTwin;
  // Armed: messages are shown, and the motion runs on real time.
  bool independentUpdate = false;

  // The strip on a canvas of its own above every window, kept across scenes.
  static ToastMessage* Build();

  void OnStart() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

  // Out of its rest place below the screen.
  bool showing() const { return slide_ > 0; }

 private:
  void OnShowToast();
  void Receive(const std::string& text);
  void ShowText(const std::string& text);
  void Hide();
  void SetSlide(float slide);
  wz::TweenPtr Own(wz::TweenPtr t);
  // Screen rectangles of the controls a tap would reach now.
  std::vector<wz::RectF> ReachableControls() const;
  // The strip shown at `y` (positions[1].y) covers one of `controls`.
  bool Covers(float y, const std::vector<wz::RectF>& controls) const;
  // The lowest shown height from the usual one up that covers none of them.
  float ClearShownY(const std::vector<wz::RectF>& controls) const;

  float lowestShownY_ = 0;  // the usual place, positions[1].y as built
  float targetY_ = 0;       // where the shown strip goes
  bool fadeIn_ = false;     // shown away from its usual place: fades in there

  float slide_ = 0;  // 0 at positions[0], 1 at positions[1]
  wz::TweenPtr move_, fade_, pendingShow_;
  // Messages that came while one was sliding in or waiting to: each is shown
  // in turn instead of being lost.
  std::deque<std::string> queue_;
};

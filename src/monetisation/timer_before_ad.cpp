#include "monetisation/timer_before_ad.h"

#include <string>

#include "core/lite_localization.h"
#include "monetisation/advert_manager.h"
#include "platform/engine.h"
#include "platform/sprites.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

TimerBeforeAd* TimerBeforeAd::Build(SceneObject* canvas) {
  auto* w = Window::Create<TimerBeforeAd>(canvas, "TimerBeforeAd", {880, 640});
  SceneObject* panel = w->object();
  auto* icon = ui::MakeSpriteImage(panel, "Icon", LoadSprite("ui/advert_break.svg", 256, 256));
  ui::RectOf(icon->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({280, 280}).Pos({0, -56});
  w->message = ui::MakeLabel(panel, "Message", "", 76, palette::Text);
  w->message->wrap = true;
  w->message->shrinkToFit = true;
  ui::RectOf(w->message->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Size({800, 220}).Pos({0, 64});
  return w;
}

void TimerBeforeAd::Show(std::function<void()> onBreakOver) {
  callback = std::move(onBreakOver);
  inBreak_ = true;
  // Play stops for the break: physics, the animals and the advert timer.
  Time::SetTimeScale(0);
  counter = kCount;
  Open();
  AdBreak();
}

void TimerBeforeAd::AdBreak() {
  if (counter != 0) {
    message->SetText(LiteLocalization::AdTimer() + std::to_string(counter));
    --counter;
    // Real time: the game's clock stands still during the break.
    step_ = DelayedCall(
        kStepSeconds,
        [self = Handle<TimerBeforeAd>(this)] {
          if (self) self->AdBreak();
        },
        true);
    step_->SetTarget(object());
    return;
  }
  message->SetText("");
  AdvertManager::Instance().ShowInterstitial([self = Handle<TimerBeforeAd>(this)] {
    if (self) self->AfterCloseAd();
  });
}

void TimerBeforeAd::AfterCloseAd() {
  Close();
  Time::SetTimeScale(1);
  // The callback is kept for the next Show to replace, but a break goes on only once.
  if (!inBreak_) return;
  inBreak_ = false;
  if (callback) callback();
}

void TimerBeforeAd::ErrorFullscreenAd() { AfterCloseAd(); }

void TimerBeforeAd::RemapReferences(const CloneMap&) {
  step_.reset();
  inBreak_ = false;
}


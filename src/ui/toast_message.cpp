/*
 * Takes each emitted text through OnShowToast to Receive, which shows it, cuts short the message
 * being read or queues the text. ShowText slides the strip up, and the end of that slide calls
 * Hide, which starts the stay timer and passes on the next queued text. The tween handles double
 * as the state: hideTwin is set while a message stays, pendingShow_ while a replacement waits for
 * the fade.
 */
#include "ui/toast_message.h"

#include "core/event_names.h"
#include "platform/event_bus.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {
constexpr Vec2 kStripSize{1000, 170};
}  // namespace

ToastMessage* ToastMessage::Build() {
  SceneObject* canvas = ui::MakeCanvas("ToastCanvas", 95);
  ui::NoticeStrip strip = ui::MakeNoticeStrip(canvas, "Toast", kStripSize, palette::Accent, "i", 44);
  ui::RectOf(strip.panel)->Anchor({0.5f, 0}).Pivot({0.5f, 0});
  auto* toast = strip.panel->AddComponent<ToastMessage>();
  toast->toastText = strip.text;
  toast->canvasGroup = strip.panel->AddComponent<AlphaGroup>();
  toast->canvasGroup->blocksRaycasts = false;
  // Anchor and pivot are both at the bottom edge, so y = -170 - 60 = -230 puts the strip's top 60
  // units below the screen.
  toast->positions[0] = {0, -kStripSize.y - 60};
  toast->positions[1] = {0, 24};
  return toast;
}

void ToastMessage::OnStart() {
  KeepAcrossScenes(object());
  if (!toastText) toastText = object()->GetComponentInChildren<Label>(true);
  if (!canvasGroup) canvasGroup = object()->GetComponent<AlphaGroup>();
  SetSlide(0);
  EventBus::Listen(EventNames::SHOW_TOAST, this, &ToastMessage::OnShowToast);
}

void ToastMessage::OnDestroy() {
  EventBus::StopListening(EventNames::SHOW_TOAST, this, &ToastMessage::OnShowToast);
}

void ToastMessage::RemapReferences(const CloneMap& map) {
  toastText = map.Map(toastText);
  canvasGroup = map.Map(canvasGroup);
}

void ToastMessage::OnShowToast() {
  std::string text = EventBus::ReadText(EventNames::SHOW_TOAST);
  if (text.empty()) {
    independentUpdate = true;
    return;
  }
  if (!independentUpdate) return;
  Receive(text);
}

void ToastMessage::Receive(const std::string& text) {
  if (hideTwin) {
    // The shown message leaves now; the new one follows when it has faded.
    TweenPtr hide = hideTwin;
    // Completing the timer runs its callback now, which resets hideTwin and starts the fade. The
    // fade takes 0.4 s and the new text waits 0.5 s, so the strip is gone before it slides in
    // again.
    hide->Complete();
    pendingShow_ = Own(DelayedCall(
        NEXT_SECONDS,
        [this, text] {
          // Cleared first, or Receive would take a replacement to be still waiting and queue later
          // texts.
          pendingShow_.reset();
          ShowText(text);
        },
        independentUpdate));
    return;
  }
  const bool slidingIn = move_ && move_->IsActive();
  if (slidingIn || pendingShow_) {
    queue_.push_back(text);
    return;
  }
  ShowText(text);
}

void ToastMessage::ShowText(const std::string& text) {
  // A message that comes while the last one fades takes the strip over.
  if (fade_) fade_->Kill();
  if (move_) move_->Kill();
  if (toastText) toastText->SetText(text);
  if (canvasGroup) Own(DoAlpha(canvasGroup, 1, 0.01f));
  SetSlide(0);
  Handle<ToastMessage> self(this);
  move_ = Own(TweenFloat([self] { return self ? self->slide_ : 0.f; },
                         [self](float v) {
                           if (ToastMessage* t = self.get()) t->SetSlide(v);
                         },
                         1, SLIDE_SECONDS));
  move_->OnComplete([this] { Hide(); });
}

void ToastMessage::Hide() {
  hideTwin = Own(DelayedCall(
      STAY_SECONDS,
      [this] {
        hideTwin.reset();
        if (canvasGroup) {
          fade_ = Own(DoAlpha(canvasGroup, 0, FADE_SECONDS));
          fade_->OnComplete([this] { SetSlide(0); });
        } else {
          SetSlide(0);
        }
      },
      independentUpdate));
  // The stay timer is already set here, so Receive ends it at once: a queued text shortens the
  // stay of the one before it.
  if (!queue_.empty()) {
    std::string next = std::move(queue_.front());
    queue_.pop_front();
    Receive(next);
  }
}

TweenPtr ToastMessage::Own(TweenPtr t) {
  // The clock is chosen when a tween is made, from the armed flag at that moment.
  t->SetUpdate(independentUpdate).SetTarget(object());
  return t;
}

void ToastMessage::SetSlide(float slide) {
  slide_ = slide;
  if (Rect* rect = object()->GetComponent<Rect>())
    rect->anchoredPosition = positions[0] + (positions[1] - positions[0]) * slide;
}

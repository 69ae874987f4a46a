#include "ui/toast_message.h"

#include <algorithm>
#include <cmath>

#include "core/event_names.h"
#include "platform/event_bus.h"
#include "platform/overlay.h"
#include "platform/slider.h"
#include "platform/toggle.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {
constexpr Vec2 kStripSize{1000, 170};
// Canvas units: how far apart a shown strip and a control stay, and the step
// of the search for a clear place.
constexpr float kClearance = 12;
constexpr float kStep = 24;

// Every active control of type T under `root` that takes taps.
template <class T>
void AddControls(SceneObject* root, std::vector<std::pair<const SceneObject*, RectF>>& out) {
  for (T* c : root->GetComponentsInChildren<T>()) {
    if (!c->interactable || !c->enabled() || !GroupsAllowInteraction(*c->object())) continue;
    if (Rect* r = c->object()->template GetComponent<Rect>()) out.push_back({c->object(), r->ScreenRect()});
  }
}

bool IsAtOrUnder(const SceneObject* o, const SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}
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
  lowestShownY_ = targetY_ = positions[1].y;
  if (!toastText) toastText = object()->GetComponentInChildren<Label>(true);
  if (!canvasGroup) canvasGroup = object()->GetComponent<AlphaGroup>();
  SetSlide(0);
  EventBus::Listen(EventNames::SHOW_TOAST, this, &ToastMessage::OnShowToast);
}

void ToastMessage::OnDestroy() {
  EventBus::StopListening(EventNames::SHOW_TOAST, this, &ToastMessage::OnShowToast);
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
  // Read where it covers nothing the player may want to tap. Raised over a
  // window, it fades in at that place instead of sliding up across the
  // window's buttons.
  targetY_ = positions[1].y = ClearShownY(ReachableControls());
  fadeIn_ = targetY_ != lowestShownY_;
  if (canvasGroup) {
    if (fadeIn_)
      canvasGroup->alpha = 0;
    else
      Own(DoAlpha(canvasGroup, 1, 0.01f));
  }
  SetSlide(0);
  Handle<ToastMessage> self(this);
  move_ = Own(TweenFloat([self] { return self ? self->slide_ : 0.f; },
                         [self](float v) {
                           ToastMessage* t = self.get();
                           if (!t) return;
                           t->SetSlide(v);
                           if (t->fadeIn_ && t->canvasGroup) t->canvasGroup->alpha = v;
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

void ToastMessage::OnLateUpdate() {
  if (slide_ <= 0) return;
  const std::vector<RectF> controls = ReachableControls();
  if (Covers(targetY_, controls)) targetY_ = ClearShownY(controls);
  if (positions[1].y == targetY_) return;
  // A window opened under it: the strip glides out of the way on real time.
  const float step = std::min(1.f, Time::unscaledDeltaTime() * 12);
  positions[1].y += (targetY_ - positions[1].y) * step;
  if (std::abs(targetY_ - positions[1].y) < 0.5f) positions[1].y = targetY_;
  SetSlide(slide_);
}

std::vector<RectF> ToastMessage::ReachableControls() const {
  std::vector<std::pair<const SceneObject*, RectF>> found;
  for (Canvas* c : Canvas::Live()) {
    SceneObject* root = c->object();
    if (IsAtOrUnder(object(), root) || Overlay::IsOnOverlay(*root)) continue;
    AddControls<Button>(root, found);
    AddControls<Slider>(root, found);
    AddControls<Toggle>(root, found);
  }
  std::vector<RectF> out;
  for (const auto& [control, rect] : found) {
    if (rect.w <= 0 || rect.h <= 0) continue;
    // Reached when a tap at its centre lands on it: not under a blocker.
    Graphic* hit = RaycastUI(rect.Center());
    if (hit && IsAtOrUnder(hit->object(), control)) out.push_back(rect);
  }
  return out;
}

bool ToastMessage::Covers(float y, const std::vector<RectF>& controls) const {
  Rect* rect = object()->GetComponent<Rect>();
  if (!rect || controls.empty()) return false;
  RectF strip = rect->ScreenRect();
  if (strip.h <= 0) return false;
  // The strip at height y, its screen rectangle grown by the clearance.
  const float scale = strip.h / rect->sizeDelta.y;
  strip.y -= (y - rect->anchoredPosition.y) * scale;
  const float margin = kClearance * scale;
  strip = {strip.x - margin, strip.y - margin, strip.w + 2 * margin, strip.h + 2 * margin};
  for (const RectF& c : controls)
    if (c.x < strip.x + strip.w && strip.x < c.x + c.w && c.y < strip.y + strip.h && strip.y < c.y + c.h)
      return true;
  return false;
}

float ToastMessage::ClearShownY(const std::vector<RectF>& controls) const {
  const Rect* parent = object()->parent() ? object()->parent()->GetComponent<Rect>() : nullptr;
  const float highest = (parent ? parent->size().y : kReferenceHeight) - kStripSize.y - kStep;
  for (float y = lowestShownY_; y <= highest; y += kStep)
    if (!Covers(y, controls)) return y;
  return lowestShownY_;  // nowhere is clear: the usual place
}

void ToastMessage::SetSlide(float slide) {
  slide_ = slide;
  if (Rect* rect = object()->GetComponent<Rect>())
    rect->anchoredPosition =
        fadeIn_ && slide > 0 ? positions[1] : positions[0] + (positions[1] - positions[0]) * slide;
}

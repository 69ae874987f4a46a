/*
 * Plays a window's opening and closing by driving one number, shown_, between 0 and 1 and deriving
 * opacity and scale from it. Open and Close flip open_ and the pointer flags first and then start
 * the motion. The tween's end callbacks compare its direction with open_, so a motion overtaken by
 * the opposite call does not finish its work. A closing motion that does finish deactivates the
 * objects. BuildPanel and BuildScreen make the hidden object trees that the Create templates put a
 * window on.
 */
#include "ui/window.h"

#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {

AlphaGroup* GroupOf(SceneObject* o) {
  if (!o) return nullptr;
  if (auto* g = o->GetComponent<AlphaGroup>()) return g;
  return o->AddComponent<AlphaGroup>();
}

void TakePointers(SceneObject* o, bool on) {
  if (AlphaGroup* g = GroupOf(o)) {
    g->blocksRaycasts = on;
    g->interactable = on;
  }
}

}  // namespace

// The motion state keeps its defaults, so a copy counts as closed and shares no tween with its
// source.
Window::Window(const Window& o)
    : Component(o), blockUI(o.blockUI), motion(o.motion), pauseGame(o.pauseGame) {}

void Window::Open() {
  open_ = true;
  if (blockUI) {
    blockUI->SetActive(true);
    // The blocker moves to the end before the window does; the other way round it would cover its
    // own window.
    blockUI->SetAsLastSibling();
    TakePointers(blockUI, true);
  }
  object()->SetActive(true);
  object()->SetAsLastSibling();
  TakePointers(object(), true);
  if (pauseGame) Time::SetTimeScale(0);
  ApplyShown(shown_);
  Animate(1, kOpenSeconds);
}

void Window::Close() {
  // A second Close must not reach SetTimeScale, where it could restart a game that another window
  // has stopped since.
  if (!open_) return;
  open_ = false;
  // Pointers pass through at once; the window only finishes its motion.
  TakePointers(blockUI, false);
  TakePointers(object(), false);
  if (pauseGame) Time::SetTimeScale(1);
  Animate(0, kCloseSeconds);
}

void Window::Animate(float to, float seconds) {
  // The killed tween may call its OnKill here. open_ already has its new value, so a closing
  // motion cut off by Open does not hide the window.
  if (motionTween_) motionTween_->Kill();
  const bool closing = to == 0;
  Handle<Window> self(this);
  motionTween_ = TweenFloat([self] { return self ? self->shown_ : 0.f; },
                            [self](float v) {
                              if (Window* w = self.get()) w->ApplyShown(v);
                            },
                            to, seconds);
  motionTween_->SetUpdate(true).SetEase(Ease::OutQuad).SetTarget(object());
  motionTween_->OnComplete([self, closing] {
    if (Window* w = self.get(); w && closing && !w->open_) w->FinishClose();
  });
  // Cut short (every tween killed): land where the motion was going.
  motionTween_->OnKill([self, closing] {
    Window* w = self.get();
    if (!w) return;
    if (closing && !w->open_) w->FinishClose();
    if (!closing && w->open_) w->ApplyShown(1);
  });
}

void Window::ApplyShown(float shown) {
  shown_ = shown;
  if (AlphaGroup* g = GroupOf(object())) g->alpha = shown;
  if (AlphaGroup* g = GroupOf(blockUI)) g->alpha = shown;
  // Halfway, at shown 0.5, the alpha is 0.5 and the scale 0.95.
  float s = Lerp(kClosedScale, 1, shown);
  SceneObject* grows = motion ? motion.get() : object();
  grows->transform.localScale = {s, s, 1};
}

void Window::FinishClose() {
  ApplyShown(0);
  if (blockUI) blockUI->SetActive(false);
  object()->SetActive(false);
}

SceneObject* Window::BuildPanel(SceneObject* canvas, const std::string& name, Vec2 size,
                                SceneObject*& blocker) {
  blocker = ui::MakeBlocker(canvas, name + "Blocker", palette::Dim);
  ImageView* panel = ui::MakeImage(canvas, name, palette::Panel);
  panel->shadow = true;
  ui::RectOf(panel->object())->Size(size);
  panel->object()->SetActive(false);
  return panel->object();
}

SceneObject* Window::BuildScreen(SceneObject* canvas, const std::string& name, Color dim,
                                 SceneObject*& content) {
  ImageView* screen = ui::MakeImage(canvas, name, dim, ImageShape::Rect);
  ui::RectOf(screen->object())->Stretch();
  screen->object()->SetActive(false);
  content = ui::MakeRect(screen->object(), "Content");
  ui::RectOf(content)->Stretch();
  return screen->object();
}

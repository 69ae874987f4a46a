/*
 * Moves values over time: a tween turns elapsed time into an eased fraction and writes the value
 * for it. New tweens wait in a pending list, BeginFrame makes them active, and Update steps each
 * one by game or real time and then drops the finished. Start values are read in Begin, after the
 * delay, not when the tween is made. A sequence is itself a tween that steps its children along
 * its own timeline, so the scheduler must leave those children alone.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/audio.h"
#include "platform/sprites.h"
#include "platform/ui.h"

namespace wz {
namespace {
// Steps land on 1/60 s frames; a little slack keeps 0.3 s from becoming 19 frames.
constexpr double kTimeEpsilon = 1e-5;
constexpr float kPi = 3.14159265358979f;
}  // namespace

// Input is clamped to 0 to 1, but the result may leave that range: OutBack gives about 1.088 at
// 0.5 before it settles at 1.
float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.f, 1.f);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InQuad: return t * t;
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::OutCubic: { float u = t - 1; return u * u * u + 1; }
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

// ---------------------------------------------------------------- Tween

Tween& Tween::SetTarget(SceneObject* target) {
  // Tells a tween that never had a target from one whose target has died; the weak token is empty
  // in both cases.
  hasTarget_ = target != nullptr;
  target_ = target ? target->LifeToken() : std::weak_ptr<int>();
  return *this;
}

bool Tween::TargetAlive() const { return !hasTarget_ || !target_.expired(); }

// With `complete`, the tween jumps to its end value and fires onComplete_ before onKill_. A second
// call does nothing once killed_ is set.
void Tween::Kill(bool complete) {
  if (killed_) return;
  if (complete && !finished_ && TargetAlive()) {
    // A tween still in its delay has not read its start value yet, and Apply needs it.
    if (!begun_) {
      begun_ = true;
      Begin();
    }
    Apply(Evaluate(ease_, 1));
    // Set before the callback, so a Kill(true) from inside it can't complete the tween twice.
    finished_ = true;
    if (onComplete_) {
      auto fn = std::move(onComplete_);
      fn();
    }
  }
  killed_ = true;
  if (onKill_) {
    auto fn = std::move(onKill_);
    fn();
  }
}

// Leaves begun_ alone, so a replay keeps the first start value and does not wait the delay again.
// A killed tween stays killed.
void Tween::Rewind() {
  elapsed_ = 0;
  loopIndex_ = 0;
  finished_ = false;
}

// Returns whether the tween wants more steps. A paused or still waiting tween answers true.
bool Tween::Step(float dt) {
  if (killed_ || finished_) return false;
  if (!TargetAlive()) {
    killed_ = true;  // its object is gone: die quietly
    return false;
  }
  if (paused_) return true;
  if (!begun_) {
    // A negative delayLeft_ means the delay has not been loaded yet.
    if (delayLeft_ < 0) delayLeft_ = delay_;
    delayLeft_ -= dt;
    if (delayLeft_ > kTimeEpsilon) return true;
    // What the frame has left after the delay goes into the tween: a delay of 0.1 and two steps of
    // 0.06 start it 0.02 s in.
    dt = float(-delayLeft_);
    begun_ = true;
    Begin();
  }
  elapsed_ += dt;
  while (true) {
    if (duration_ <= 0 || elapsed_ >= duration_ - kTimeEpsilon) {
      Apply(Evaluate(ease_, 1));
      if (killed_) return false;  // the tween's own callbacks may kill it
      // Without the duration check, a zero-length tween that loops forever would never leave this
      // while loop.
      if (HasLoopsLeft() && duration_ > 0) {
        ++loopIndex_;
        // The overshoot counts towards the next loop: 0.52 of 0.5 starts it at 0.02. The max
        // covers a loop that ended slightly early through the epsilon.
        elapsed_ = std::max(0.f, elapsed_ - duration_);
        if (loopType_ == LoopType::Incremental) OnLoopIncrement();
        OnLoopRestart();
        continue;
      }
      finished_ = true;
      if (onComplete_) {
        // Copied, not moved: a child of a looping sequence is rewound and must fire its callback
        // again on the next pass.
        auto fn = onComplete_;
        fn();
      }
      return false;
    }
    Apply(Evaluate(ease_, elapsed_ / duration_));
    return !killed_;
  }
}

// ---------------------------------------------------------------- Sequence

Sequence::Sequence() { ease_ = Ease::Linear; }

namespace {
// An endless tween counts as 1e9 seconds, so whatever is appended after it is practically never
// reached. The delay is counted once, not per loop.
float TotalLength(const Tween& t) {
  return t.loops() < 0 ? 1e9f : t.delay() + t.duration() * float(std::max(1, t.loops()));
}
}  // namespace

// Starts where everything so far ends: Append of 0.3 s, Join of 0.5 s and another Append start at
// 0, 0 and 0.5.
Sequence& Sequence::Append(TweenPtr t) {
  t->inSequence_ = true;
  lastStart_ = cursor_;
  items_.push_back({cursor_, t, nullptr});
  cursor_ += TotalLength(*t);
  duration_ = std::max(duration_, cursor_);
  return *this;
}

// Starts together with the last appended tween. Intervals and callbacks added since then do not
// move lastStart_.
Sequence& Sequence::Join(TweenPtr t) {
  t->inSequence_ = true;
  items_.push_back({lastStart_, t, nullptr});
  float end = lastStart_ + TotalLength(*t);
  cursor_ = std::max(cursor_, end);
  duration_ = std::max(duration_, end);
  return *this;
}

// Also lengthens the sequence, so an interval at the end delays its completion or next loop.
Sequence& Sequence::AppendInterval(float seconds) {
  cursor_ += seconds;
  duration_ = std::max(duration_, cursor_);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  items_.push_back({cursor_, nullptr, std::move(fn)});
  return *this;
}

void Sequence::Begin() {
  // Join can add an item that starts before an earlier callback, so the list needs sorting. The
  // stable sort keeps items with equal starts in the order they were added.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return a.start < b.start; });
}

void Sequence::OnLoopRestart() {
  played_ = 0;
  for (auto& it : items_) {
    it.done = false;
    it.played = 0;
    if (it.tween) it.tween->Rewind();
  }
}

void Sequence::Rewind() {
  Tween::Rewind();
  OnLoopRestart();
}

// The sequence's ease is set to Linear in its constructor, so t * duration_ is plain seconds along
// the timeline.
void Sequence::Apply(float t) {
  float p = t * duration_;
  // Items run in start order; a callback that kills the sequence stops the walk.
  for (size_t i = 0; i < items_.size() && !killed_; ++i) {
    Item& it = items_[i];
    if (it.done || p + kTimeEpsilon < it.start) continue;
    if (!it.tween) {
      // Marked before the call, so the item is not run again if the callback steps the sequence.
      it.done = true;
      if (it.callback) it.callback();
      continue;
    }
    float local = std::max(0.f, p - it.start);
    // A child gets only the time since its last step: one starting at 0.5 gets 0.1 when the
    // sequence reaches 0.6. It works off its own delay and loops within that time.
    float advance = local - it.played;
    it.played = local;
    if (!it.tween->Step(std::max(0.f, advance))) it.done = true;
  }
  played_ = p;
}

// ---------------------------------------------------------------- value tweens

namespace {

class DelayTween : public Tween {
 public:
  explicit DelayTween(float seconds) { duration_ = seconds; ease_ = Ease::Linear; }

 protected:
  void Apply(float) override {}
};

class FloatTween : public Tween {
 public:
  FloatTween(std::function<float()> get, std::function<void(float)> set, float to, float dur)
      : get_(std::move(get)), set_(std::move(set)), to_(to) {
    duration_ = dur;
  }

 protected:
  void Begin() override { from_ = get_(); }
  void Apply(float t) override { set_(Lerp(from_, to_, t)); }
  // Shifts the range by its own length: 0 to 10 becomes 10 to 20 on the next loop.
  void OnLoopIncrement() override {
    float d = to_ - from_;
    from_ = to_;
    to_ += d;
  }

 private:
  std::function<float()> get_;
  std::function<void(float)> set_;
  float from_ = 0, to_;
};

// Tweens a Vec3 of a scene object through a getter and setter.
class Vec3Tween : public Tween {
 public:
  using Get = std::function<Vec3(SceneObject&)>;
  using Set = std::function<void(SceneObject&, Vec3)>;
  Vec3Tween(SceneObject* obj, Get get, Set set, Vec3 to, float dur)
      : obj_(obj), get_(std::move(get)), set_(std::move(set)), to_(to) {
    duration_ = dur;
    SetTarget(obj);
  }

 protected:
  void Begin() override { from_ = get_(*obj_); }
  void Apply(float t) override {
    set_(*obj_, {Lerp(from_.x, to_.x, t), Lerp(from_.y, to_.y, t), Lerp(from_.z, to_.z, t)});
  }
  void OnLoopIncrement() override {
    Vec3 d = to_ - from_;
    from_ = to_;
    to_ = to_ + d;
  }

 private:
  // A raw pointer that does not keep the object alive. The SetTarget call in the constructor makes
  // Step and Kill check the object before they reach Begin or Apply.
  SceneObject* obj_;
  Get get_;
  Set set_;
  Vec3 from_, to_;
};

class PunchScaleTween : public Tween {
 public:
  PunchScaleTween(SceneObject* obj, Vec3 punch, float dur, int vibrato, float elasticity)
      : obj_(obj), punch_(punch), vibrato_(std::max(1, vibrato)), elasticity_(elasticity) {
    duration_ = dur;
    ease_ = Ease::Linear;
    SetTarget(obj);
  }

 protected:
  void Begin() override { base_ = obj_->transform.localScale; }
  void Apply(float t) override {
    // A decaying oscillation around the start scale; elasticity 1 swings fully back past it.
    float swing = std::sin(t * kPi * float(vibrato_) * 0.5f);
    if (swing < 0) swing *= elasticity_;
    // The swing fades out and is 0 at t = 1, so the scale ends at its start value. With vibrato
    // 10, t = 0.1 gives 0.9 of the punch and t = 0.3 gives -0.7 times the elasticity.
    float k = (1 - t) * swing;
    obj_->transform.localScale = {base_.x + punch_.x * k, base_.y + punch_.y * k,
                                  base_.z + punch_.z * k};
  }

 private:
  SceneObject* obj_;
  Vec3 punch_, base_;
  int vibrato_;
  float elasticity_;
};

class ColorTween : public Tween {
 public:
  ColorTween(SpriteView* view, Color to, float dur) : view_(view), to_(to) {
    duration_ = dur;
    SetTarget(view->object());
  }

 protected:
  void Begin() override { from_ = view_->color; }
  void Apply(float t) override {
    view_->color = {Lerp(from_.r, to_.r, t), Lerp(from_.g, to_.g, t), Lerp(from_.b, to_.b, t),
                    Lerp(from_.a, to_.a, t)};
  }

 private:
  SpriteView* view_;
  Color from_, to_;
};

// Number of UTF-8 code points and the byte offset of the n-th one.
size_t CodePoints(const std::string& s) {
  size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter
  // counts once.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
// Gives the text's size when cp equals the number of code points, so the whole text can be cut out
// with it.
size_t ByteOffset(const std::string& s, size_t cp) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == cp) return i;
      ++n;
    }
  }
  return s.size();
}

class TextTween : public Tween {
 public:
  TextTween(Label* label, std::string to, float dur) : label_(label), to_(std::move(to)) {
    duration_ = dur;
    ease_ = Ease::Linear;
    SetTarget(label->object());
  }

 protected:
  void Apply(float t) override {
    size_t n = CodePoints(to_);
    // Rounds up, so a character shows as soon as its share of time begins: half of 5 shows 3. The
    // small slack keeps a float just above 2 from showing a third.
    size_t shown = size_t(std::ceil(t * float(n) - 1e-4f));
    label_->text = to_.substr(0, ByteOffset(to_, std::min(shown, n)));
  }

 private:
  Label* label_;
  std::string to_;
};

Vec3 GetScale(SceneObject& o) { return o.transform.localScale; }
void SetScale(SceneObject& o, Vec3 v) { o.transform.localScale = v; }

}  // namespace

TweenPtr TweenFloat(std::function<float()> get, std::function<void(float)> set, float to,
                    float duration) {
  // No target is set here, so whatever the two functions capture must outlive the tween unless the
  // caller sets one.
  return Play(std::make_shared<FloatTween>(std::move(get), std::move(set), to, duration));
}

TweenPtr DoLocalMoveY(SceneObject* obj, float localY, float duration) {
  auto t = std::make_shared<FloatTween>(
      [obj] { return obj->transform.localPosition.y; },
      [obj](float y) { obj->transform.localPosition.y = y; }, localY, duration);
  // The lambdas hold a raw pointer and a FloatTween sets no target of its own; this call stops the
  // tween when the object goes.
  t->SetTarget(obj);
  return Play(t);
}

TweenPtr DoScale(SceneObject* obj, Vec3 to, float duration) {
  return Play(std::make_shared<Vec3Tween>(obj, GetScale, SetScale, to, duration));
}

TweenPtr DoScale(SceneObject* obj, float to, float duration) {
  return DoScale(obj, Vec3{to, to, to}, duration);
}

TweenPtr DoPunchScale(SceneObject* obj, Vec3 punch, float duration, int vibrato,
                      float elasticity) {
  return Play(std::make_shared<PunchScaleTween>(obj, punch, duration, vibrato, elasticity));
}

TweenPtr DoRotate(SceneObject* obj, float toDegrees, float duration) {
  auto t = std::make_shared<FloatTween>([obj] { return obj->transform.localRotation; },
                                        [obj](float r) { obj->transform.localRotation = r; },
                                        toDegrees, duration);
  t->SetTarget(obj);
  return Play(t);
}

TweenPtr DoLocalRotateBy(SceneObject* obj, float byDegrees, float duration) {
  // The end angle is fixed now: at 30, turning by 90 aims for 120 even if the object is rotated
  // before the tween begins.
  float start = obj->transform.localRotation;
  return DoRotate(obj, start + byDegrees, duration);
}

TweenPtr DoColor(SpriteView* view, Color to, float duration) {
  return Play(std::make_shared<ColorTween>(view, to, duration));
}

TweenPtr DoAlpha(AlphaGroup* group, float to, float duration) {
  auto t = std::make_shared<FloatTween>([group] { return group->alpha; },
                                        [group](float a) { group->alpha = a; }, to, duration);
  t->SetTarget(group->object());
  return Play(t);
}

TweenPtr DoVolume(AudioSource* source, float to, float duration) {
  auto t = std::make_shared<FloatTween>([source] { return source->volume(); },
                                        [source](float v) { source->SetVolume(v); }, to,
                                        duration);
  t->SetTarget(source->object());
  return Play(t);
}

TweenPtr DoText(Label* label, std::string to, float duration) {
  return Play(std::make_shared<TextTween>(label, std::move(to), duration));
}

// ---------------------------------------------------------------- scheduler

TweenPtr Tweens::Add(TweenPtr t) {
  // A tween already in a sequence is stepped by that sequence and must not be scheduled as well.
  if (!t || t->inSequence_) return t;
  pending_.push_back(t);
  return t;
}

SequencePtr Tweens::NewSequence() {
  auto s = std::make_shared<Sequence>();
  Add(s);
  return s;
}

TweenPtr Tweens::DelayedCall(float seconds, std::function<void()> fn, bool realTime) {
  auto t = std::make_shared<DelayTween>(seconds);
  t->SetUpdate(realTime).OnComplete(std::move(fn));
  return Add(t);
}

void Tweens::BeginFrame() {
  // Tweens made during a frame start counting from the next one, so that a
  // 0.21 s call made at a contact fires on the first frame 0.21 s after it.
  for (auto& t : pending_) active_.push_back(std::move(t));
  pending_.clear();
}

void Tweens::Update(float dt, float unscaledDt) {
  // The size is read afresh each round because a callback may call KillAll and empty the list.
  // Tweens made by callbacks go to pending_ and do not disturb the walk.
  for (size_t i = 0; i < active_.size(); ++i) {
    TweenPtr t = active_[i];  // keep it alive through its callbacks
    // The Do functions schedule a tween before it can be appended to a sequence, so such tweens
    // turn up here and are dropped below.
    if (t->inSequence_) continue;
    t->Step(t->realTime() ? unscaledDt : dt);
  }
  active_.erase(std::remove_if(active_.begin(), active_.end(),
                               [](const TweenPtr& t) { return !t->IsActive() || t->inSequence_; }),
                active_.end());
}

void Tweens::KillAll(bool complete) {
  // Both lists are emptied before the callbacks run, so tweens those callbacks create are kept for
  // the next frame.
  auto all = std::move(active_);
  all.insert(all.end(), pending_.begin(), pending_.end());
  active_.clear();
  pending_.clear();
  for (auto& t : all) t->Kill(complete);
}

size_t Tweens::activeCount() const {
  size_t n = pending_.size();
  for (auto& t : active_)
    if (t->IsActive()) ++n;
  return n;
}

TweenPtr DelayedCall(float seconds, std::function<void()> fn, bool realTime) {
  return Engine::Get().tweens().DelayedCall(seconds, std::move(fn), realTime);
}
SequencePtr NewSequence() { return Engine::Get().tweens().NewSequence(); }
TweenPtr Play(TweenPtr t) { return Engine::Get().tweens().Add(std::move(t)); }
void KillAllTweens(bool complete) { Engine::Get().tweens().KillAll(complete); }

}  // namespace wz

#pragma once
// Delayed calls, tweens and sequences on game time or real time.
// A tween bound to an object (SetTarget) dies quietly when the object is
// destroyed. Easing defaults to out-quad.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace wz {

class Label;
class AlphaGroup;
class SpriteView;
class AudioSource;

enum class Ease { Linear, OutQuad, InQuad, InOutQuad, OutBack, OutCubic, InOutSine };
enum class LoopType { Restart, Incremental };

float Evaluate(Ease ease, float t);

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;
  // Fluent settings; each returns the tween itself.
  Tween& SetEase(Ease e) { ease_ = e; return *this; }
  Tween& SetUpdate(bool realTime) { realTime_ = realTime; return *this; }  // true: ignores time scale
  Tween& SetTarget(SceneObject* target);
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart) { loops_ = loops; loopType_ = type; return *this; }  // -1: endless
  Tween& SetDelay(float seconds) { delay_ = seconds; return *this; }
  Tween& OnComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return *this; }
  Tween& OnKill(std::function<void()> fn) { onKill_ = std::move(fn); return *this; }

  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  bool IsActive() const { return !killed_ && !finished_; }
  bool IsPlaying() const { return IsActive() && !paused_; }
  void Pause() { paused_ = true; }
  void Play() { paused_ = false; }
  float duration() const { return duration_; }
  float delay() const { return delay_; }
  int loops() const { return loops_; }
  bool realTime() const { return realTime_; }
  // Advances by dt; returns false when the tween has ended. Used by the
  // scheduler and by sequences that contain the tween.
  bool Step(float dt);
  // Rewinds to the start of a loop (sequences restart their children).
  virtual void Rewind();

 protected:
  // Called once when the tween begins (after its delay), to capture start values.
  virtual void Begin() {}
  // t in 0..1, already eased.
  virtual void Apply(float t) = 0;
  virtual void OnLoopIncrement() {}
  virtual void OnLoopRestart() {}
  virtual bool TargetAlive() const;
  bool HasLoopsLeft() const { return loops_ < 0 || loopIndex_ + 1 < loops_; }

  friend class Tweens;
  friend class Sequence;
  float duration_ = 0;
  float elapsed_ = 0;
  float delay_ = 0;
  double delayLeft_ = -1;
  Ease ease_ = Ease::OutQuad;
  bool realTime_ = false;
  int loops_ = 1;
  int loopIndex_ = 0;
  LoopType loopType_ = LoopType::Restart;
  bool begun_ = false;
  bool killed_ = false;
  bool finished_ = false;
  bool paused_ = false;
  bool inSequence_ = false;
  bool hasTarget_ = false;
  std::weak_ptr<int> target_;
  std::function<void()> onComplete_;
  std::function<void()> onKill_;
};

using TweenPtr = std::shared_ptr<Tween>;

class Sequence : public Tween {
 public:
  Sequence();
  Sequence& Append(TweenPtr t);
  Sequence& Join(TweenPtr t);  // runs together with the last appended step
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  void Rewind() override;

 protected:
  void Begin() override;
  void Apply(float t) override;
  void OnLoopRestart() override;

 private:
  struct Item {
    float start;
    TweenPtr tween;                // null for callbacks
    std::function<void()> callback;
    bool done = false;
    float played = 0;
  };
  float cursor_ = 0;      // where the next Append starts
  float lastStart_ = 0;   // start of the last appended step, for Join
  std::vector<Item> items_;
  float played_ = 0;
};
using SequencePtr = std::shared_ptr<Sequence>;

// Tween of any float with a getter and a setter.
TweenPtr TweenFloat(std::function<float()> get, std::function<void(float)> set, float to,
                    float duration);
// Ready-made tweens of scene objects and interface parts (target set).
TweenPtr DoLocalMoveY(SceneObject* obj, float localY, float duration);
TweenPtr DoScale(SceneObject* obj, Vec3 to, float duration);
TweenPtr DoScale(SceneObject* obj, float to, float duration);
TweenPtr DoPunchScale(SceneObject* obj, Vec3 punch, float duration, int vibrato = 10,
                      float elasticity = 1);
TweenPtr DoRotate(SceneObject* obj, float toDegrees, float duration);
TweenPtr DoLocalRotateBy(SceneObject* obj, float byDegrees, float duration);
TweenPtr DoColor(SpriteView* view, Color to, float duration);
TweenPtr DoAlpha(AlphaGroup* group, float to, float duration);
TweenPtr DoVolume(AudioSource* source, float to, float duration);
// Types the text out character by character (UTF-8 aware) from the current text.
TweenPtr DoText(Label* label, std::string to, float duration);

// The scheduler; one per engine. Most code uses the free helpers below.
class Tweens {
 public:
  TweenPtr Add(TweenPtr t);  // starts it
  SequencePtr NewSequence();  // created and started; fill it in the same frame
  TweenPtr DelayedCall(float seconds, std::function<void()> fn, bool realTime = false);
  void KillAll(bool complete = false);
  // Start of a frame: tweens made during the last frame begin counting now.
  void BeginFrame();
  // Frame step: game-time tweens get dt, real-time ones unscaledDt.
  void Update(float dt, float unscaledDt);
  size_t activeCount() const;

 private:
  std::vector<TweenPtr> active_;
  std::vector<TweenPtr> pending_;
};

// Shortcuts on the live engine's scheduler.
TweenPtr DelayedCall(float seconds, std::function<void()> fn, bool realTime = false);
SequencePtr NewSequence();
TweenPtr Play(TweenPtr t);
void KillAllTweens(bool complete = false);

}  // namespace wz

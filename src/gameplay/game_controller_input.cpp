// The player's hand: the pointer over the play area and the keys; and what
// runs every frame: the timers on game time and the watch on the box.
#include "gameplay/dashed_line.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/sprites.h"

using namespace wz;

// A critically damped spring towards target; vel carries its speed between calls, so the caller
// must pass the same variable each time. k approximates exp(-x). With dt = 1/60, omega is 200, x
// about 3.33 and k about 0.054, so a start from rest covers about 76% of the distance in one
// frame.
Vec3 GameController::SmoothStep(Vec3 current, Vec3 target, Vec3& vel, float dt) {
  if (dt <= 0) return current;
  const float smoothTime = 0.01f;
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  float k = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vec3 change = current - target;
  Vec3 originalTo = target;
  Vec3 temp = (vel + change * omega) * dt;
  vel = (vel - temp * omega) * k;
  Vec3 out = target + (change + temp) * k;
  Vec3 a = originalTo - current, b = out - originalTo;
  // A positive dot product means the step went past the target; landing on it with zero speed
  // prevents a swing back.
  if (a.x * b.x + a.y * b.y + a.z * b.z > 0) {
    out = originalTo;
    vel = {0, 0, 0};
  }
  return out;
}

void GameController::OnPointerMove(const PointerEvent& e) {
  if (!cam) return;
  Vec3 world = cam->ScreenToWorld(e.screen);
  // Stored before the check for a held animal, so the pointer's x is kept even when there is
  // nothing to move.
  targetPositionLast.x = world.x;
  targetPositionLast.z = 0;
  Jelly* held = lastAnimal.get();
  if (!held || !canMoveAnimal) return;
  Vec3 target{ClampToField(world.x, held), targetPositionLast.y, 0};
  Vec3 next = SmoothStep(held->transform().position(), target, velocity, Time::deltaTime());
  held->transform().SetPosition(next);
}

void GameController::OnPointerUp(const PointerEvent&) {
  Time::SetTimeScale(1);
  OnPressUp();
}

void GameController::OnUpdate() {
  float dt = Time::deltaTime();
  timeForSave -= dt;
  timeForSaveCloud -= dt;
  timeForAd -= dt;
  field->Watch();
  NoteFirstAnimalShown();

  Input& in = Engine::Get().input();
  if (in.GetKeyDown(Key::Escape)) {
    OnBackKey();
    return;
  }
  // The play keys belong to the field: under a window they would drop or
  // push the animal it covers, and under a pausing one the drop would land
  // the moment it closes. The pointer cannot reach the field there either.
  const bool keysPlay = !WindowHoldsInput();
  if (keysPlay && (in.GetKeyDown(Key::Space) || in.GetKeyDown(Key::Down))) OnPressUp();

  Jelly* held = lastAnimal.get();
  if (held && canMoveAnimal) {
    if (Body* own = held->OwnBody(); own && keysPlay) {
      if (in.GetKey(Key::Left)) own->AddImpulse({-forceImpulse, 0});
      if (in.GetKey(Key::Right)) own->AddImpulse({forceImpulse, 0});
    }
    if (dashedLineFromAnimal) {
      Transform& t = dashedLineFromAnimal->transform();
      Vec3 p = t.position();
      t.SetPosition({held->transform().position().x, p.y, 0});
    }
  }
}

/*
 * Plays by sending pointer events, at most one step of a three-phase cycle per update: press over
 * the held animal, drag it to a chosen x and release, then pause. Windows come first: while one is
 * open or play is blocked, the cycle falls back to its start. Target and number of moves are drawn
 * from the bot's own generator, so they depend on the seed and the field.
 */
#include "gameplay/bot.h"

#include <algorithm>

#include "core/game_manager.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_over.h"
#include "gameplay/jelly.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/sprites.h"
#include "services/leaderboard_window.h"

using namespace wz;

Bot* Bot::Attach(uint64_t seed) {
  SceneObject* obj = SceneObject::Create("Bot");
  KeepAcrossScenes(obj);
  Bot* bot = obj->AddComponent<Bot>();
  bot->random_ = random::Generator(seed);
  return bot;
}

Vec2 Bot::ScreenAt(float worldX) const {
  // A point over the middle of the field, away from the HUD.
  Camera* cam = Camera::main();
  return cam ? cam->WorldToScreen({worldX, 0, 0}) : Vec2{270, 480};
}

void Bot::Tap(Vec2 screen) {
  Input& in = Engine::Get().input();
  in.PointerDown(screen);
  in.PointerUp(screen);
}

bool Bot::CloseWindows() {
  GameController* gc = GameManager::Instance ? GameManager::Instance->gameController : nullptr;
  if (!gc) return true;
  LeaderboardWindow* board = gc->leaderboardWindow;
  if (board && board->isOpen() && board->buttonClose) {
    RectF r = board->buttonClose->object()->GetComponent<Rect>()->ScreenRect();
    Tap(r.Center());
    return true;
  }
  // An active blocking object counts as a window too, so the bot holds still until it goes.
  return gc->blocking && gc->blocking->activeSelf();
}

float Bot::ChooseTarget() {
  GameController* gc = GameManager::Instance->gameController;
  Jelly* held = gc->lastAnimal.get();
  // Mostly aim at an animal of the same kind, as a player would; sometimes anywhere.
  std::vector<float> same;
  for (Jelly* j : gc->animalStartPos->GetComponentsInChildren<Jelly>(false))
    if (held && j != held && j->canCollided && j->animalID == held->animalID) same.push_back(j->GetCenterPos().x);
  // The upper bound is exclusive: three matches give index 0, 1 or 2, and the first draw passes
  // seven times in ten.
  if (!same.empty() && random_.Range(0, 10) < 7) return same[size_t(random_.Range(0, int(same.size())))];
  return random_.RangeF(gc->field->left + 0.6f, gc->field->right - 0.6f);
}

void Bot::OnUpdate() {
  GameManager* gm = GameManager::Instance;
  if (!gm || !gm->gameController) return;
  if (CloseWindows()) {
    phase_ = Phase::Idle;
    return;
  }
  GameController* gc = gm->gameController;
  Input& in = Engine::Get().input();
  switch (phase_) {
    case Phase::Idle:
      if (!gc->lastAnimal || !gc->canDropAnimal || !gc->canMoveAnimal) return;
      targetX_ = ChooseTarget();
      currentX_ = gc->lastAnimal->transform().position().x;
      movesLeft_ = 8 + random_.Range(0, 10);
      in.PointerDown(ScreenAt(currentX_));
      phase_ = Phase::Moving;
      break;
    case Phase::Moving: {
      // Dividing the rest by the moves left keeps the steps equal and lands on the target: 4 units
      // in 8 moves is 0.5, then 3.5 in 7 is 0.5 again.
      float stepX = (targetX_ - currentX_) / float(std::max(1, movesLeft_));
      currentX_ += stepX;
      in.PointerMove(ScreenAt(currentX_));
      if (--movesLeft_ <= 0) {
        in.PointerUp(ScreenAt(currentX_));
        wait_ = 0.3f;
        phase_ = Phase::Waiting;
      }
      break;
    }
    case Phase::Waiting:
      // Unscaled, so the pause doesn't stretch when game time slows or stops.
      wait_ -= Time::unscaledDeltaTime();
      if (wait_ <= 0) phase_ = Phase::Idle;
      break;
  }
}

#pragma once
// A player for headless runs: it moves the pointer to a chosen x over the
// play area, lets go, waits for the next animal, and closes the game-over
// windows. It uses the same input queue as the window, so the game cannot
// tell it from a player.
#include "platform/engine.h"
#include "platform/random.h"

class Bot : public wz::ComponentBase<Bot> {
 public:
  // Adds the bot to the running app (it survives scene loads). It draws its
  // choices from a generator of its own, so the game's draws are the same as
  // a player's and a recorded bot game replays without the bot.
  static Bot* Attach(uint64_t seed = 1);
  void OnUpdate() override;

 private:
  enum class Phase { Idle, Moving, Waiting };
  Phase phase_ = Phase::Idle;
  float targetX_ = 0, currentX_ = 0;
  int movesLeft_ = 0;
  float wait_ = 0;
  wz::random::Generator random_{1};
  float ChooseTarget();
  wz::Vec2 ScreenAt(float worldX) const;
  bool CloseWindows();
  void Tap(wz::Vec2 screen);
};

#pragma once
// A player for headless runs: it moves the pointer to a chosen x over the
// play area, lets go, waits for the next animal, and closes the game-over
// windows. It uses the same input queue as the window, so the game cannot
// tell it from a player.
#include "platform/engine.h"

class Bot : public wz::ComponentBase<Bot> {
 public:
  // Adds the bot to the running app (it survives scene loads).
  static Bot* Attach();
  void OnUpdate() override;

 private:
  enum class Phase { Idle, Moving, Waiting };
  Phase phase_ = Phase::Idle;
  float targetX_ = 0, currentX_ = 0;
  int movesLeft_ = 0;
  float wait_ = 0;
  float ChooseTarget();
  wz::Vec2 ScreenAt(float worldX) const;
  bool CloseWindows();
  void Tap(wz::Vec2 screen);
};

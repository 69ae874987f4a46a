#pragma once
// The game-over screen: the ordinary one (a character slides up and the
// score types out) and the congratulation one for a new best score.
#include <vector>

#include "platform/engine.h"
#include "platform/sprites.h"
#include "platform/ui.h"

class LeaderboardWindow;

class GameOver : public wz::ComponentBase<GameOver>, public wz::PointerHandler {
 public:
  wz::SceneObject* monkey = nullptr;  // optional; heights in world units
  wz::SceneObject* scorePanel = nullptr;
  wz::Label* scoreLabel = nullptr;
  float startY = -12.4f;
  float targetY = -2.34f;
  bool canClose = false;
  LeaderboardWindow* leaderboardWindow = nullptr;
  std::vector<wz::ParticleEmitter*> particles;

  void Show(bool newHighscore);
  void OnPointerClick(const wz::PointerEvent&) override;
};

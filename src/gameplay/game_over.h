#pragma once
// The game-over screen: the ordinary one (a character slides up and the
// score types out) and the congratulation one for a new best score.
#include <vector>

#include "platform/engine.h"
#include "platform/sprites.h"
#include "platform/ui.h"
#include "ui/window.h"

class LeaderboardWindow;

class GameOver : public WindowOf<GameOver>, public wz::PointerHandler {
 public:
  wz::Ref<wz::SceneObject*> monkey;  // optional; heights in world units
  wz::Ref<wz::SceneObject*> scorePanel;
  wz::Ref<wz::Label*> scoreLabel;
  float startY = -12.4f;
  float targetY = -2.34f;
  bool canClose = false;
  wz::Ref<LeaderboardWindow*> leaderboardWindow;
  std::vector<wz::Ref<wz::ParticleEmitter*>> particles;

  // The screen on `canvas`, hidden: the ordinary one with its character, or
  // the congratulation one with its confetti.
  static GameOver* Build(wz::SceneObject* canvas, bool congrats);

  void Show(bool newHighscore);
  void OnPointerClick(const wz::PointerEvent&) override;
};

// The HUD: score, best score and coin labels, the score's punch and the
// collection map button's badge.
#include <string>

#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "persistence/player_stats_storage.h"

using namespace wz;

void GameController::UpdateScoreLabel() {
  if (!scoreLabel) return;
  int score = Stats().data.score;
  // With hideText set the label holds the bare number, such as 120; otherwise the localised
  // caption, a colon and a space come before it.
  scoreLabel->SetText(hideText ? std::to_string(score)
                               : LiteLocalization::Score() + ": " + std::to_string(score));
}

void GameController::UpdateHighscoreLabel() {
  if (!highscoreLabel) return;
  int best = Stats().data.highscore;
  highscoreLabel->SetText(hideText ? std::to_string(best)
                                   : LiteLocalization::Highscore() + ": " + std::to_string(best));
}

void GameController::UpdateMoneyLabel() {
  if (moneyLabel) moneyLabel->SetText(": " + std::to_string(Stats().data.money));
}

void GameController::ShakeScoreLabel() {
  if (!scoreLabel) return;
  SceneObject* obj = scoreLabel->object();
  // Two tweens in a row: the 0.3 s punch, then 0.1 s to a scale of exactly 1, whatever scale the
  // punch left. The callback keeps a handle instead of the raw pointer, because the label can be
  // destroyed while the punch runs.
  DoPunchScale(obj, punchScale, 0.3f, 10, 1)->OnComplete([h = Handle<SceneObject>(obj)] {
    if (SceneObject* o = h.get()) DoScale(o, 1.f, 0.1f);
  });
}

void GameController::NewAnimalCanBuy() { SetVisible(mapAttention, true); }

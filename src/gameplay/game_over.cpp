#include "gameplay/game_over.h"

#include "core/audio_manager.h"
#include "core/game_manager.h"
#include "core/tag_manager.h"
#include "persistence/game_field_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/tween.h"
#include "services/google_play_manager.h"
#include "services/leaderboard_window.h"

using namespace wz;

namespace {
// The interface is laid out at 100 reference pixels per world unit.
constexpr float kCanvasPerWorld = 100.f;
}  // namespace

void GameOver::Show(bool newHighscore) {
  GameManager* gm = GameManager::Instance;
  int finalScore = gm->playerStats->data.score;
  object()->SetActive(true);
  gm->gameFieldStorage->Clear();
  canClose = false;
  if (monkey) {
    if (newHighscore) {
      monkey->SetActive(false);
    } else {
      monkey->SetActive(true);
      Vec3 p = monkey->transform.localPosition;
      monkey->transform.localPosition = {p.x, startY * kCanvasPerWorld, 0};
      DoLocalMoveY(monkey, targetY * kCanvasPerWorld, 1.0f)->OnComplete([this] { canClose = true; });
    }
  }
  if (scorePanel) scorePanel->SetActive(true);
  if (scoreLabel) {
    scoreLabel->SetText("");
    DoText(scoreLabel, std::to_string(finalScore), 2.0f);
  }
  if (newHighscore) {
    for (ParticleEmitter* p : particles) p->object()->SetActive(true);
    gm->googlePlayManager->SendHighscore(finalScore);
    if (gm->audioManager) gm->audioManager->PlayWinMusic();
  } else {
    if (gm->audioManager) gm->audioManager->PlayLoseMusic();
    for (ParticleEmitter* p : particles) p->object()->SetActive(false);
  }
  TweenPtr open = DelayedCall(
      0.5f,
      [this] {
        if (!leaderboardWindow) return;
        leaderboardWindow->Show(true);
        leaderboardWindow->SetOnHide([] {
          if (GameManager::Instance) GameManager::Instance->LoadScene(TagManager::TAG_GAME_SCENE, 0.1f);
        });
      },
      true);
  open->SetTarget(object());
}

void GameOver::OnPointerClick(const PointerEvent&) {
  if (canClose) GameManager::Instance->LoadScene(TagManager::TAG_GAME_SCENE, 0.1f);
}

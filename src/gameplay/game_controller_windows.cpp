// The scene's windows as the HUD buttons and the Back key open and close them.
#include "gameplay/game_controller.h"
#include "services/leaderboard_window.h"

void GameController::OnBackKey() {
  // The topmost open window closes; with none open the player is asked about leaving.
  if (leaderboardWindow && leaderboardWindow->isOpen()) leaderboardWindow->Hide();
  else ConfirmExit();
}

// Windows that are not built yet: their buttons do nothing.
void GameController::ShowSettings() {}
void GameController::ShowLeaderboards() {}
void GameController::ConfirmExit() {}

void GameController::ShowMapWindow() { SetVisible(mapAttention, false); }

// The games services as the scene reaches them: their own leaderboards and
// achievements screens.
#include "core/game_manager.h"
#include "gameplay/game_controller.h"
#include "services/google_play_manager.h"

void GameController::ShowLeaderboards() { GameManager::Instance->googlePlayManager->ShowLeaderboards(true); }

void GameController::ShowAchievements() { GameManager::Instance->googlePlayManager->ShowAchievements(true); }

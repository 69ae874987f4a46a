// The games services as the scene reaches them: their own leaderboards and
// achievements screens, and the checks before them (the internet, the games
// app on the phone, the services' availability) with their prompts.
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "persistence/player_stats_storage.h"
#include "platform/android.h"
#include "platform/log.h"
#include "platform/remote_settings.h"
#include "services/google_play_manager.h"
#include "ui/confirm_window.h"

using namespace wz;

void GameController::ShowLeaderboards() { GameManager::Instance->googlePlayManager->ShowLeaderboards(true); }

void GameController::ShowAchievements() { GameManager::Instance->googlePlayManager->ShowAchievements(true); }

bool GameController::IsAvailableGPGS() {
  // The probe comes first: without the internet the games app would not help.
  if (!remote_settings::CheckInternet()) {
    ShowWndowCheckInternet();
    return false;
  }
  if (CheckApps(GOOGLE_PLAY_SERVICES)) return true;
  if (confirmWindow) {
    askingExit_ = false;
    confirmWindow->Init(LiteLocalization::CheckGooglePlayServicesExist(), LiteLocalization::Install(),
                        LiteLocalization::Close());
    confirmWindow->SetListeners([this] { OpenMarketWithGooglePlayGames(); }, nullptr);
    confirmWindow->Show();
  }
  return false;
}

bool GameController::CheckApps(const std::string& APP) {
  if (!GetApps) Initilized();
  return GetApps && GetApps->AppInstalledOrNot(APP);
}

void GameController::Initilized() {
  if (GetApps) return;
  activityContext = android::CurrentActivity();
  log::Info("Checks " + android::InstalledAppsPlugin::ClassText());
  GetApps = &android::InstalledAppsPlugin::Instance();
  GetApps->SetContext(activityContext);
}

int GameController::IsGooglePlayServicesAvailable() {
  return android::IsServicesAvailable(android::CurrentActivity());
}

void GameController::OpenMarketWithGooglePlayGames() {
  if (GOOGLE_PLAY_SERVICES_URL.empty()) {
    log::Warning("The games app's store page cannot open: the build has no store page address");
    return;
  }
  android::OpenStorePage(GOOGLE_PLAY_SERVICES_URL);
}

void GameController::ConfirmAuth() {
  if (!confirmWindow) return;
  // Both buttons only close the prompt: its sign-in is not wired.
  if (!authFirst_) authFirst_ = [] {};
  askingExit_ = false;
  confirmWindow->Init(LiteLocalization::ConfirmAuth(), LiteLocalization::Auth(), LiteLocalization::Close());
  confirmWindow->SetListeners(authFirst_, nullptr);
  confirmWindow->Show();
}

void GameController::ReviewSentEvent(bool) { Stats().SavePlayerStats(false); }

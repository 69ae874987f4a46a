/*
 * Prepares the loading screen when it starts; the saved language is set before the labels are
 * filled, so the loading text can follow it.
 */
#include "app/loading_controller.h"

#include "core/lite_localization.h"
#include "core/tag_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "services/play_games_helper_object_my.h"

void LoadingController::OnStart() {
  PlayGamesHelperObjectMy::CreateObject();
  std::string savedLang = wz::prefs::GetString(TagManager::PREF_KEY_SAVED_LANG, "");
  // With nothing saved, the current language is left as it is.
  if (!savedLang.empty()) {
    wz::log::Info("LoadingController. savedLang=" + savedLang);
    LiteLocalization::SetLang(savedLang);
  }
  if (loadingLabel) loadingLabel->SetText(LiteLocalization::Loading());
  if (versionLabel) versionLabel->SetText(" " + wz::Engine::Version());
}

// The game scene's controller: scene start, the events it listens to, and
// its clean-up. The other sections live in game_controller_<section>.cpp.
#include "gameplay/game_controller.h"

#include "core/audio_manager.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "gameplay/dashed_line.h"
#include "persistence/game_field_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "platform/event_bus.h"

using namespace wz;

// Sets the game scene going and takes it down again. OnStart registers the controller, wires the
// field, labels and buttons, then either rebuilds a saved field or spawns a first animal with id
// 0. From then on button presses and bus events drive it, until OnDestroy withdraws the
// registration, the close handler and the subscriptions.
PlayerStatsStorage& GameController::Stats() { return *GameManager::Instance->playerStats; }

TweenPtr GameController::After(SceneObject* owner, float seconds, std::function<void()> fn, bool realTime) {
  TweenPtr t = DelayedCall(seconds, std::move(fn), realTime);
  t->SetTarget(owner);
  return t;
}

void GameController::SetVisible(SceneObject* obj, bool on) {
  if (obj) obj->SetActive(on);
}

void GameController::OnStart() {
  Engine::Get().SetMultiTouch(false);
  Engine::Get().SetCloseHandler([this] { OnWindowClose(); });
  GameManager::Instance->gameController = this;
  // The field must already be set, and its callbacks go in before any animal is placed or spawned
  // below.
  HearTheField();
  UpdateHighscoreLabel();
  UpdateScoreLabel();
  UpdateMoneyLabel();
  // AddAnimal raises this to 1 for a fresh field; a restore replaces it with the saved step first.
  step = 0;
  maxMergedAnimalId = 0;

  if (btSettings) btSettings->AddListener([this] { ShowSettings(); });
  if (btMap) btMap->AddListener([this] { ShowMapWindow(); });
  if (btLeaderboard) btLeaderboard->AddListener([this] { ShowLeaderboards(); });
  if (btChangeAnimalAD) btChangeAnimalAD->AddListener([this] { ShowRewardAd(); });
  if (btAddMoney) btAddMoney->AddListener([this] { ShowAddMoneyWindow(); });

  if (dashedLineFromAnimal) dashedLineFromAnimal->object()->SetActive(false);
  SetVisible(mapAttention, false);
  if (btChangeAnimalAD) btChangeAnimalAD->object()->SetActive(false);
  if (btAddMoney) btAddMoney->object()->SetActive(false);
  ShowShopButtonIfTheHostDoes();

  auto& saved = GameManager::Instance->gameFieldStorage->GetGameField();
  if (!saved.empty()) {
    // Returns before the field is rebuilt: a timed sequence places one animal every 0.2 s and
    // releases them 0.4 s after the last, so 5 queued animals are released at 1.4 s.
    LoadGame(saved);
  } else {
    AddAnimal(0);
    // Raised after AddAnimal, so the unforced save inside that call returns early.
    canSaveGameField = true;
  }

  Listen(true);
  EventBus::Emit(EventNames::SHOW_TOAST, std::string());
  if (AudioManager* audio = GameManager::Instance->audioManager) audio->PlayLevelMusic();
}

void GameController::Listen(bool on) {
  using Handler = void (GameController::*)();
  // One table serves both directions, so whatever is subscribed is also unsubscribed.
  const std::pair<const std::string*, Handler> table[] = {
      {&EventNames::UPDATE_HIGHSCORE_TEXT_UI, &GameController::UpdateHighscoreLabel},
      {&EventNames::UPDATE_SCORE_TEXT_UI, &GameController::UpdateScoreLabel},
      {&EventNames::SHAKE_SCORE_TEXT_UI, &GameController::ShakeScoreLabel},
      {&EventNames::UPDATE_MONEY_TEXT_UI, &GameController::UpdateMoneyLabel},
      {&EventNames::NEW_ANIMAL_CAN_BUY, &GameController::NewAnimalCanBuy},
      {&EventNames::ANIMAL_SELECTED, &GameController::OnAnimalSelected},
  };
  for (auto& [name, fn] : table) {
    if (on) EventBus::Listen(*name, this, fn);
    else EventBus::StopListening(*name, this, fn);
  }
}

void GameController::OnDestroy() {
  // Another controller may have registered itself since; its pointer is then left alone.
  if (GameManager::Instance && GameManager::Instance->gameController == this)
    GameManager::Instance->gameController = nullptr;
  Engine::Get().SetCloseHandler(nullptr);
  Listen(false);
}

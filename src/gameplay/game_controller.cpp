#include "gameplay/game_controller.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/audio_manager.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "gameplay/add_poins_show_ui.h"
#include "gameplay/animal_so.h"
#include "gameplay/dashed_line.h"
#include "gameplay/game_over.h"
#include "gameplay/jelly.h"
#include "gameplay/jelly_factory.h"
#include "monetisation/advert_manager.h"
#include "persistence/game_field_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/app.h"
#include "platform/event_bus.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/sprites.h"
#include "services/leaderboard_window.h"

using namespace wz;

namespace {

PlayerStatsStorage& Stats() { return *GameManager::Instance->playerStats; }

// Delays owned by a scene object die with it, so a reload never runs them.
TweenPtr After(SceneObject* owner, float seconds, std::function<void()> fn, bool realTime = false) {
  TweenPtr t = DelayedCall(seconds, std::move(fn), realTime);
  t->SetTarget(owner);
  return t;
}

void SetVisible(SceneObject* obj, bool on) {
  if (obj) obj->SetActive(on);
}

// The most a saved field can hold; a damaged file with thousands of records
// restores the lowest ones that fit.
constexpr size_t kMaxRestoredAnimals = 120;

}  // namespace

// ---------------------------------------------------------------- scene start

void GameController::OnStart() {
  Engine::Get().SetMultiTouch(false);
  GameManager::Instance->gameController = this;
  UpdateHighscoreLabel();
  UpdateScoreLabel();
  UpdateMoneyLabel();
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

  auto& saved = GameManager::Instance->gameFieldStorage->GetGameField();
  if (!saved.empty()) {
    LoadGame(saved);
  } else {
    AddAnimal(0);
    canSaveGameField = true;
  }

  Listen(true);
  EventBus::Emit(EventNames::SHOW_TOAST, std::string());
  if (AudioManager* audio = GameManager::Instance->audioManager) audio->PlayLevelMusic();
}

void GameController::Listen(bool on) {
  using Handler = void (GameController::*)();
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
  if (GameManager::Instance && GameManager::Instance->gameController == this)
    GameManager::Instance->gameController = nullptr;
  Listen(false);
}

// ---------------------------------------------------------------- spawning

void GameController::AddAnimal(int animalId) {
  GameManager* gm = GameManager::Instance;
  AnimalSO* record = gm->GetAnimalByID(animalId);
  if (!record || !record->prefabGame) {
    // A damaged save can name an animal the game does not have: start over
    // with the first one rather than leave the player with nothing to drop.
    log::Error("AddAnimal. AnimalSO not found with id={}", animalId);
    record = gm->GetAnimalByID(0);
    if (!record || !record->prefabGame) return;
    animalId = record->id;
  }
  Jelly* animal = Clone(*record->prefabGame, animalStartPos);
  lastAnimal = animal;
  animal->SetSimulated(false);
  animal->SetSpawning(true);
  step += 1;

  if (animalId <= 2 && step >= 21) ShowChangeAnimalButton();

  if (targetPositionLast.y != 0) {
    Vec3 p = targetPositionLast;
    p.x = ClampToField(p.x, animal);
    animal->transform().SetPosition(p);
  } else {
    Vec3 p = animal->transform().position();
    targetPositionLast = {p.x, p.y, 0};
  }
  SaveGameField(false);
  canDropAnimal = true;
  canMoveAnimal = true;
  if (btChangeAnimalAD) btChangeAnimalAD->interactable = true;
  if (dashedLineFromAnimal) dashedLineFromAnimal->object()->SetActive(true);
}

void GameController::ShowChangeAnimalButton() {
  if (!btChangeAnimalAD) return;
  AdvertManager& ads = AdvertManager::Instance();
  Handle<Button> button(btChangeAnimalAD);
  auto show = [button] {
    if (Button* b = button.get()) b->object()->SetActive(true);
  };
  if (ads.showAd && ads.IsRewardedVideoReady()) show();
  else ads.CacheRewardedVideo(show);
}

int GameController::NextAnimalBound(int step, int maxMergedAnimalId) {
  if (step > 14) return 4;
  return std::clamp(maxMergedAnimalId + 1, 0, 4);
}

void GameController::CheckAddNewAnimal() {
  if (!dashedLine || dashedLine->triggerStayCount <= 0) {
    animalStayOnStartLine = 0;
    int bound = NextAnimalBound(step, maxMergedAnimalId);
    AddAnimal(bound <= 0 ? 0 : random::Range(0, bound));
    return;
  }
  ++animalStayOnStartLine;
  if (animalStayOnStartLine >= 5) {
    GameOverNow();
    return;
  }
  FlashTriggeredJelly();
  After(object(), 1.0f, [this] { CheckAddNewAnimal(); });
}

void GameController::FlashTriggeredJelly() {
  Jelly* jelly = dashedLine->GetTriggeredJelly();
  if (!jelly) return;
  SpriteView* view = jelly->MainSprite();
  if (!view) return;
  DoColor(view, Color::Red(), 0.3f)->OnComplete([h = Handle<SpriteView>(view)] {
    if (SpriteView* v = h.get()) DoColor(v, Color::White(), 0.3f);
  });
}

bool GameController::IsAnimalStayOnStartLine() const {
  return dashedLine && dashedLine->triggerStayCount > 0;
}

// ---------------------------------------------------------------- the drop

void GameController::OnPressUp() {
  if (!canDropAnimal || !lastAnimal) return;
  canDropAnimal = false;
  canMoveAnimal = false;
  CheckShowInterstitial([this] {
    DropAnimal();
    After(object(), 0.8f, [this] { CheckAddNewAnimal(); });
  });
}

void GameController::CheckShowInterstitial(std::function<void()> callback) { callback(); }

void GameController::DropAnimal() {
  Jelly* animal = lastAnimal.get();
  if (!animal) return;
  if (dashedLineFromAnimal) dashedLineFromAnimal->object()->SetActive(false);
  if (btChangeAnimalAD) btChangeAnimalAD->interactable = false;
  animal->SetSpawning(false);
  float d = CheckNearAnimals();
  if (d > 2.0f) {
    animal->SetSimulated(true);
    lastAnimal.reset();
  } else {
    // Too close to an animal in play: give the pile a moment before letting go.
    Handle<Jelly> dropped(animal);
    After(object(), 0.2f, [this, dropped] {
      if (Jelly* j = dropped.get()) j->SetSimulated(true);
      if (lastAnimal == dropped) lastAnimal.reset();
    });
  }
}

float GameController::CheckNearAnimals() {
  Jelly* held = lastAnimal.get();
  if (!held || !animalStartPos) return FLT_MAX;
  Vec3 c = held->GetCenterPos();
  float best = FLT_MAX;
  for (Jelly* j : animalStartPos->GetComponentsInChildren<Jelly>(false)) {
    if (!j->canCollided) continue;
    best = std::min(best, Vec3::Distance(j->GetCenterPos(), c));
  }
  return best;
}

void GameController::OnAnimalSelected() {
  int id = EventBus::ReadInt(EventNames::ANIMAL_SELECTED);
  Jelly* held = lastAnimal.get();
  if (!held) return;
  Destroy(held->object());
  lastAnimal.reset();
  AddAnimal(id);
}

float GameController::ClampToField(float x, Jelly* animal) const {
  float r = 0.5f;
  if (animal) {
    if (AnimalSO* a = GameManager::Instance->GetAnimalByID(animal->animalID))
      r = jelly_factory::OuterRadius(a->ringRadius);
  }
  float lo = fieldLeft + r, hi = fieldRight - r;
  return lo > hi ? 0 : std::clamp(x, lo, hi);
}

// ---------------------------------------------------------------- input

Vec3 GameController::SmoothStep(Vec3 current, Vec3 target, Vec3& vel, float dt) {
  if (dt <= 0) return current;
  const float smoothTime = 0.01f;
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  float k = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vec3 change = current - target;
  Vec3 originalTo = target;
  Vec3 temp = (vel + change * omega) * dt;
  vel = (vel - temp * omega) * k;
  Vec3 out = target + (change + temp) * k;
  Vec3 a = originalTo - current, b = out - originalTo;
  if (a.x * b.x + a.y * b.y + a.z * b.z > 0) {
    out = originalTo;
    vel = {0, 0, 0};
  }
  return out;
}

void GameController::OnPointerMove(const PointerEvent& e) {
  if (!cam) return;
  Vec3 world = cam->ScreenToWorld(e.screen);
  targetPositionLast.x = world.x;
  targetPositionLast.z = 0;
  Jelly* held = lastAnimal.get();
  if (!held || !canMoveAnimal) return;
  Vec3 target{ClampToField(world.x, held), targetPositionLast.y, 0};
  Vec3 next = SmoothStep(held->transform().position(), target, velocity, Time::deltaTime());
  held->transform().SetPosition(next);
}

void GameController::OnPointerUp(const PointerEvent&) {
  Time::SetTimeScale(1);
  OnPressUp();
}

void GameController::OnUpdate() {
  float dt = Time::deltaTime();
  timeForSave -= dt;
  timeForSaveCloud -= dt;
  timeForAd -= dt;

  Input& in = Engine::Get().input();
  if (in.GetKeyDown(Key::Escape)) {
    if (leaderboardWindow && leaderboardWindow->object()->activeSelf()) leaderboardWindow->Hide();
    else ConfirmExit();
    return;
  }
  if (in.GetKeyDown(Key::Space) || in.GetKeyDown(Key::Down)) OnPressUp();

  Jelly* held = lastAnimal.get();
  if (held && canMoveAnimal) {
    if (Body* own = held->OwnBody()) {
      if (in.GetKey(Key::Left)) own->AddImpulse({-forceImpulse, 0});
      if (in.GetKey(Key::Right)) own->AddImpulse({forceImpulse, 0});
    }
    if (dashedLineFromAnimal) {
      Transform& t = dashedLineFromAnimal->transform();
      Vec3 p = t.position();
      t.SetPosition({held->transform().position().x, p.y, 0});
    }
  }
}

// ---------------------------------------------------------------- labels

void GameController::UpdateScoreLabel() {
  if (!scoreLabel) return;
  int score = Stats().data.score;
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
  DoPunchScale(obj, punchScale, 0.3f, 10, 1)->OnComplete([h = Handle<SceneObject>(obj)] {
    if (SceneObject* o = h.get()) DoScale(o, 1.f, 0.1f);
  });
}

void GameController::NewAnimalCanBuy() { SetVisible(mapAttention, true); }

void GameController::ShowMapWindow() { SetVisible(mapAttention, false); }

// ---------------------------------------------------------------- merge effects

void GameController::ShowEffect(SceneObject* effect, Vec3 pos, float lifetime) {
  if (!effect) return;
  SceneObject* fx = Clone(*effect, nullptr);
  fx->transform.SetPosition(pos);
  fx->SetActive(true);
  Destroy(fx, lifetime);
}

void GameController::ShowMergeFX(Vec3 pos) { ShowEffect(fxAnimalMerge, pos, 3.f); }

void GameController::ShowElephantMergeFX(Vec3 pos) { ShowEffect(fxElephantMerge, pos, 5.f); }

void GameController::ShowAddPointsText(Vec3 pos, int pointsAdd, int coinsAdd) {
  if (!pointsLabelTemplate || !forSpawn) return;
  SceneObject* copy = Clone(*pointsLabelTemplate, forSpawn);
  copy->SetActive(true);
  if (auto* label = copy->GetComponent<AddPoinsShowUI>()) label->Show(cam, pos, pointsAdd, coinsAdd);
}

void GameController::ShowNewAnimalWindow(Jelly*) {
  // The new-animal card is not built yet: the merge asks, the setting is
  // read, and nothing opens, so the game keeps running either way.
  if (Stats().data.showAnimalInfoWindow == 0) return;
  log::Info("ShowNewAnimalWindow: the new-animal card is not available yet");
}

// ---------------------------------------------------------------- game over

void GameController::GameOverNow() {
  PlayerStatsStorage& stats = Stats();
  bool newHighscore = stats.UpdateHighscore();
  log::Info("Game over: score {}, best {}", stats.data.score, stats.data.highscore);
  SetVisible(blocking, true);
  if (!newHighscore) {
    if (gameOver) gameOver->Show(false);
  } else if (gameOverCongrats) {
    gameOverCongrats->Show(true);
  }
  stats.ResetScore();
  stats.SavePlayerStats(true);
}

// ---------------------------------------------------------------- saving and restoring

void GameController::SaveGameField(bool forceSaveGameField) {
  if (restoring_ && forceSaveGameField) {
    // A merge finished while the restore is still placing animals: a save
    // now would drop the records not yet placed, so it waits for the end.
    saveWaitingForRestore_ = true;
    return;
  }
  if (!forceSaveGameField && (!canSaveGameField || timeForSave > 0)) return;
  bool cloud = timeForSaveCloud < 0 || forceSaveGameField;
  if (cloud) timeForSaveCloud = 10;
  timeForSave = 1;
  GameManager* gm = GameManager::Instance;
  gm->playerStats->data.step = step;
  if (Jelly* held = lastAnimal.get()) gm->playerStats->data.animalDropID = held->animalID;
  gm->playerStats->SavePlayerStats(true);
  gm->gameFieldStorage->SetGameField(animalStartPos, lastAnimal.get());
  gm->gameFieldStorage->Save(cloud);
}

std::vector<GameFieldData> GameController::SanitizeSavedField(std::vector<GameFieldData> saved) const {
  size_t before = saved.size();
  const float lo = fieldLeft - 1, hi = fieldRight + 1;
  std::erase_if(saved, [&](const GameFieldData& d) {
    return !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.rotation) || d.x < lo ||
           d.x > hi || d.y < fieldBottom - 1 || d.y > fieldTop + 1;
  });
  if (saved.size() > kMaxRestoredAnimals) {
    std::stable_sort(saved.begin(), saved.end(),
                     [](const GameFieldData& a, const GameFieldData& b) { return a.y < b.y; });
    saved.resize(kMaxRestoredAnimals);
  }
  for (auto& d : saved) d.x = std::clamp(d.x, fieldLeft, fieldRight);
  if (saved.size() != before)
    log::Warning("LoadGame. {} of {} saved animals were damaged or did not fit and are left out",
                 before - saved.size(), before);
  return saved;
}

void GameController::LoadGame(std::vector<GameFieldData> savedGameField) {
  canSaveGameField = false;
  canDropAnimal = false;
  canMoveAnimal = false;
  restoring_ = true;
  animalsLoadedToField.clear();
  std::vector<GameFieldData> list = SanitizeSavedField(std::move(savedGameField));
  std::stable_sort(list.begin(), list.end(),
                   [](const GameFieldData& a, const GameFieldData& b) { return a.y < b.y; });
  SequencePtr seq = NewSequence();
  seq->SetTarget(object());
  for (const GameFieldData& rec : list) {
    seq->AppendInterval(0.2f);
    seq->AppendCallback([this, rec] { AddLoadedAnimal(rec); });
  }
  seq->AppendInterval(0.4f);
  seq->AppendCallback([this] { SetSimulatingForLoadedAnimals(); });
  UpdateScoreLabel();
}

void GameController::AddLoadedAnimal(const GameFieldData& animalData) {
  AnimalSO* record = GameManager::Instance->GetAnimalByID(animalData.animalID);
  if (!record || !record->prefabGame) {
    log::Error("AddLoadedAnimal. AnimalSO not found with id={}", animalData.animalID);
    return;
  }
  Jelly* animal = Clone(*record->prefabGame, animalStartPos);
  animalsLoadedToField.emplace_back(animal);
  animal->transform().SetPosition({animalData.x, animalData.y, 0});
  animal->transform().localRotation = animalData.rotation;
  animal->SetSimulated(false);
  maxMergedAnimalId = std::max(maxMergedAnimalId, animalData.animalID);
  if (record->id <= 5) {
    Handle<Jelly> h(animal);
    After(animal->object(), 0.05f,
          [h] {
            if (Jelly* j = h.get()) {
              j->SetSimulated(true);
              j->SetSpawning(false);
            }
          },
          true);
  }
}

void GameController::SetSimulatingForLoadedAnimals() {
  SequencePtr seq = NewSequence();
  seq->SetTarget(object());
  for (auto it = animalsLoadedToField.rbegin(); it != animalsLoadedToField.rend(); ++it) {
    Jelly* j = it->get();
    if (!j || j->animalID <= 5) continue;
    seq->AppendInterval(0.3f);
    seq->AppendCallback([h = *it] {
      if (Jelly* jj = h.get()) {
        jj->SetSimulated(true);
        jj->SetSpawning(false);
      }
    });
  }
  seq->AppendInterval(0.1f);
  seq->AppendCallback([this] {
    canDropAnimal = true;
    canMoveAnimal = true;
    step = Stats().data.step;
    AddAnimal(Stats().data.animalDropID);
    After(object(), 1.0f,
          [this] {
            canSaveGameField = true;
            restoring_ = false;
            for (auto& h : animalsLoadedToField)
              if (Jelly* j = h.get()) j->RemoveFixedJoints();
            if (saveWaitingForRestore_) {
              saveWaitingForRestore_ = false;
              SaveGameField(true);
            }
          },
          true);
  });
}

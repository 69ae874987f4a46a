#pragma once
// The controller of the game scene: holds the animal at the start line,
// moves it under the pointer, drops it, decides what comes next, keeps the
// labels current, shows the merge effects, watches the start line for game
// over, and saves and restores the field.
#include <functional>
#include <vector>

#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

class AddPoinsShowUI;
class DashedLine;
class GameOver;
class Jelly;
class LeaderboardWindow;
struct AnimalSO;
struct GameFieldData;

class GameController : public wz::ComponentBase<GameController>, public wz::PointerHandler {
 public:
  // Labels and buttons of the HUD.
  wz::Label* highscoreLabel = nullptr;
  wz::Label* scoreLabel = nullptr;
  wz::Label* moneyLabel = nullptr;
  wz::Button* btSettings = nullptr;
  wz::Button* btMap = nullptr;
  wz::Button* btLeaderboard = nullptr;
  wz::SceneObject* mapAttention = nullptr;
  wz::Button* btChangeAnimalAD = nullptr;
  wz::Button* btAddMoney = nullptr;

  // Windows of the scene; those not built yet stay empty and are skipped.
  GameOver* gameOver = nullptr;
  GameOver* gameOverCongrats = nullptr;
  LeaderboardWindow* leaderboardWindow = nullptr;
  wz::SceneObject* blocking = nullptr;

  DashedLine* dashedLine = nullptr;
  DashedLine* dashedLineFromAnimal = nullptr;
  wz::SceneObject* animalStartPos = nullptr;
  wz::Handle<Jelly> lastAnimal;
  int step = 0;
  int maxMergedAnimalId = 0;
  wz::Camera* cam = nullptr;
  wz::Vec3 punchScale{0.7f, 0.7f, 0};
  bool hideText = false;
  bool canDropAnimal = true;
  bool canMoveAnimal = false;
  float forceImpulse = 0.0001f;
  wz::Vec3 velocity;
  wz::Vec3 targetPositionLast;
  float timeForAd = 180;
  float timeForSave = 1;
  float timeForSaveCloud = 10;
  bool caching = false;
  int animalStayOnStartLine = 0;
  std::vector<wz::Handle<Jelly>> animalsLoadedToField;
  bool canSaveGameField = false;

  // Merge effects and the floating label (templates owned by the scene).
  wz::SceneObject* fxAnimalMerge = nullptr;
  wz::SceneObject* fxElephantMerge = nullptr;
  wz::SceneObject* pointsLabelTemplate = nullptr;
  wz::SceneObject* forSpawn = nullptr;

  // Inner bounds of the field box: held animals stay between the walls, and
  // saved animals far outside it are not restored.
  float fieldLeft = -4.8f, fieldRight = 4.8f, fieldBottom = -8.f, fieldTop = 6.5f;

  // Drop loop.
  void AddAnimal(int animalId);
  void CheckAddNewAnimal();
  void DropAnimal();
  float CheckNearAnimals();
  void OnPressUp();
  void OnAnimalSelected();
  bool IsAnimalStayOnStartLine() const;
  DashedLine* GetDashedLine() const { return dashedLine; }

  // Labels.
  void UpdateScoreLabel();
  void UpdateHighscoreLabel();
  void UpdateMoneyLabel();
  void ShakeScoreLabel();
  void NewAnimalCanBuy();

  // Merge effects.
  void ShowMergeFX(wz::Vec3 pos);
  void ShowElephantMergeFX(wz::Vec3 pos);
  void ShowAddPointsText(wz::Vec3 pos, int pointsAdd, int coinsAdd);
  void ShowNewAnimalWindow(Jelly* mergedAnimal);

  // Saving and restoring the field.
  void SaveGameField(bool forceSaveGameField);
  void LoadGame(std::vector<GameFieldData> savedGameField);
  void AddLoadedAnimal(const GameFieldData& animalData);
  void SetSimulatingForLoadedAnimals();

  // Adverts between drops: runs the continuation at once until ad pacing exists.
  void CheckShowInterstitial(std::function<void()> callback);

  // Buttons whose windows come later do nothing yet.
  void ShowSettings() {}
  void ShowMapWindow();
  void ShowLeaderboards() {}
  void ShowRewardAd() {}
  void ShowAddMoneyWindow() {}
  void ConfirmExit() {}

  // Pointer events over the play area.
  void OnPointerDown(const wz::PointerEvent&) override {}
  void OnPointerMove(const wz::PointerEvent& e) override;
  void OnPointerUp(const wz::PointerEvent& e) override;

  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

  // One step of the pointer smoothing (critically damped, smooth time 0.01 s).
  static wz::Vec3 SmoothStep(wz::Vec3 current, wz::Vec3 target, wz::Vec3& velocity, float dt);
  // Exclusive upper bound of the next animal's id.
  static int NextAnimalBound(int step, int maxMergedAnimalId);

 private:
  void GameOverNow();
  // Copies an effect template to a point and destroys the copy after its lifetime.
  void ShowEffect(wz::SceneObject* effect, wz::Vec3 pos, float lifetime);
  void FlashTriggeredJelly();
  float ClampToField(float x, Jelly* animal) const;
  void ShowChangeAnimalButton();
  void Listen(bool on);
  // Drops saved records that are damaged or far outside the box, and keeps
  // at most what the field can hold.
  std::vector<GameFieldData> SanitizeSavedField(std::vector<GameFieldData> saved) const;

  bool restoring_ = false;
  bool saveWaitingForRestore_ = false;
};

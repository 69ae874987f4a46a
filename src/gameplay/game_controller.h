#pragma once
// The controller of the game scene: holds the animal at the start line,
// moves it under the pointer, drops it, decides what comes next, keeps the
// labels current, shows the merge effects, watches the start line for game
// over, opens the windows, asks for adverts and runs the shop. The field
// (Field) owns the animals and their merges; the controller's save and
// restore operations hand it the work and hear what it did. One class over
// several files, one per section below (game_controller_<section>.cpp).
#include <cstdint>
#include <functional>
#include <vector>

#include "persistence/game_field_data.h"
#include "platform/android.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "ui/store_page.h"

class AddPoinsShowUI;
class ConfirmWindow;
class DashedLine;
class Field;
class GameOver;
class Jelly;
class LeaderboardWindow;
class MapWindow;
class NewAnimalWindow;
class PlayerStatsStorage;
class SelectNewAnimal;
class SettingsWindow;
class Window;
class ShopWindow;
class TimerBeforeAd;
struct AnimalSO;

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
  MapWindow* mapWindow = nullptr;
  NewAnimalWindow* newAnimalWindow = nullptr;
  SelectNewAnimal* selectNewAnimal = nullptr;
  ConfirmWindow* confirmWindow = nullptr;
  SettingsWindow* settingsWindow = nullptr;
  ShopWindow* shopWindow = nullptr;
  TimerBeforeAd* timerBeforeAdWindow = nullptr;  // the ad-break countdown
  wz::SceneObject* blocking = nullptr;

  DashedLine* dashedLine = nullptr;
  DashedLine* dashedLineFromAnimal = nullptr;
  wz::SceneObject* animalStartPos = nullptr;  // the spawn point; the field lives on it
  Field* field = nullptr;                     // given by the scene's builder, like the windows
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
  bool canSaveGameField = false;

  // Merge effects and the floating label (templates owned by the scene).
  wz::SceneObject* fxAnimalMerge = nullptr;
  wz::SceneObject* fxElephantMerge = nullptr;
  wz::SceneObject* pointsLabelTemplate = nullptr;
  wz::SceneObject* forSpawn = nullptr;

  // Scene start, clean-up (game_controller.cpp).
  void OnStart() override;
  void OnDestroy() override;

  // Drop loop: spawning, the next animal, the drop (game_controller_drop.cpp).
  void AddAnimal(int animalId);
  void DropAnimal();
  float CheckNearAnimals();
  void OnPressUp();
  // Exclusive upper bound of the next animal's id.
  static int NextAnimalBound(int step, int maxMergedAnimalId);

  // Pointer, keys and the per-frame timers (game_controller_input.cpp).
  void OnPointerDown(const wz::PointerEvent&) override {}
  void OnPointerMove(const wz::PointerEvent& e) override;
  void OnPointerUp(const wz::PointerEvent& e) override;
  void OnUpdate() override;
  // One step of the pointer smoothing (critically damped, smooth time 0.01 s).
  static wz::Vec3 SmoothStep(wz::Vec3 current, wz::Vec3 target, wz::Vec3& velocity, float dt);

  // HUD labels and the map badge (game_controller_hud.cpp).
  void UpdateScoreLabel();
  void UpdateHighscoreLabel();
  void UpdateMoneyLabel();
  void ShakeScoreLabel();
  void NewAnimalCanBuy();

  // Merge effects (game_controller_merge_fx.cpp).
  void ShowMergeFX(wz::Vec3 pos);
  void ShowElephantMergeFX(wz::Vec3 pos);
  void ShowAddPointsText(wz::Vec3 pos, int pointsAdd, int coinsAdd);

  // The start line's looks after a drop, and game over (game_controller_start_line.cpp).
  void CheckAddNewAnimal();
  bool IsAnimalStayOnStartLine();
  DashedLine* GetDashedLine() const { return dashedLine; }
  // Over is final for the scene: from then on no merge starts and no merge
  // that is still running saves anything.
  bool IsGameOver() const { return gameIsOver_; }

  // Saving and restoring the field (game_controller_field.cpp): when to
  // save and what the statistics keep with the field; the field does the rest.
  void SaveGameField(bool forceSaveGameField);
  void LoadGame(std::vector<GameFieldData> savedGameField);
  void AddLoadedAnimal(const GameFieldData& animalData);
  void SetSimulatingForLoadedAnimals();

  // Ad pacing between drops (game_controller_ads.cpp): runs the drop's
  // continuation at once, or after an advert break when one is due and loaded.
  void CheckShowInterstitial(std::function<void()> callback);
  // For a host: the next interstitial is due in this many seconds of play.
  void SetTimeForAd(int timeIntervalAd);

  // The windows: HUD buttons, the Back key, the window's close, the dialogs
  // and leaving the game (game_controller_windows.cpp).
  void ShowSettings();
  void ShowMapWindow();
  // The card of an animal made for the first time, when the player's setting asks for it.
  void ShowNewAnimalWindow(Jelly* mergedAnimal);
  // The choice of the next animal (the reward of an advert).
  void ShowSelectAnimal();
  // The choice was made: the held animal is replaced by the chosen one.
  void OnAnimalSelected();
  void ShowWndowCheckInternet();
  void ConfirmRestart();
  void ConfirmExit();
  void Exit();

  // The games services: their own screens, with a sign-in when need be, and
  // the checks and prompts before them (game_controller_services.cpp).
  static inline const std::string GOOGLE_PLAY_SERVICES = "com.google.android.play.games";
  // The store page of that app (empty while the build has no store page address).
  std::string GOOGLE_PLAY_SERVICES_URL = store_page::Of(store_page::Address(), GOOGLE_PLAY_SERVICES);
  wz::android::InstalledAppsPlugin* GetApps = nullptr;  // made on the first check of the scene
  wz::android::Activity activityContext;
  void ShowLeaderboards();
  void ShowAchievements();
  // True when the games services can be used now; otherwise the matching
  // notice or prompt opens. An entry point: nothing in the game calls it.
  bool IsAvailableGPGS();
  bool CheckApps(const std::string& APP);
  void Initilized();
  int IsGooglePlayServicesAvailable();
  void OpenMarketWithGooglePlayGames();
  void ConfirmAuth();
  // After a rating request: the statistics are saved on the device alone.
  void ReviewSentEvent(bool sent);

  // Shop and rewards (game_controller_shop.cpp).
  void ShowRewardAd();
  void OnRewardFail();
  void ShowAddMoneyWindow();
  // A reward granted by a host: 1 the next-animal choice, 3 the shop's coins.
  void Rewarded(int id);

  // A window of the scene is open and takes the player's input: the field
  // hears neither the pointer nor the play keys (game_controller_windows.cpp).
  bool WindowHoldsInput() const;

 private:
  // Shared by the sections.
  static PlayerStatsStorage& Stats();
  // A delayed call that dies with its owner, so a scene reload never runs it.
  static wz::TweenPtr After(wz::SceneObject* owner, float seconds, std::function<void()> fn,
                            bool realTime = false);
  static void SetVisible(wz::SceneObject* obj, bool on);
  void Listen(bool on);
  // What the controller hears from its field: the held animal it leaves
  // out, merges begun and shown, results born (game_controller_field.cpp).
  void HearTheField();

  int DrawNextAnimalId() const;
  float ClampToField(float x, Jelly* animal) const;
  void OnBackKey();
  void OnWindowClose();
  void FlashTriggeredJelly();
  void GameOverNow();
  // Copies an effect template to a point and destroys the copy after its lifetime.
  void ShowEffect(wz::SceneObject* effect, wz::Vec3 pos, float lifetime);
  void ShowChangeAnimalButton();
  // The shop button is the host's to show.
  void ShowShopButtonIfTheHostDoes();
  // Logs, once a scene, when its first held animal has been drawn.
  void NoteFirstAnimalShown();

  bool gameIsOver_ = false;
  // The frame that spawned the scene's first held animal, and whether the
  // log has said when it was on screen.
  int64_t firstHeldFrame_ = -1;
  bool firstHeldShown_ = false;
  // The confirmation dialog asks about leaving (a second close then leaves).
  bool askingExit_ = false;
  // The sign-in prompt's first button: one operation, made once, that does nothing.
  std::function<void()> authFirst_;
};

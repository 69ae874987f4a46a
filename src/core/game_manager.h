#pragma once
// The one long-lived object of the app: it lives in the loading scene,
// survives every scene load and holds the shared state.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/sprites.h"
#include "platform/web.h"

class AudioManager;
class CloudSyncStorage;
class GameController;
class GooglePlayManager;
class GameFieldStorage;
class InventoryStorage;
class PlayerStatsStorage;
class ProgressWriter;
struct AnimalSO;

class GameManager : public wz::Component {
 public:
  GameManager();
  ~GameManager() override;
  std::unique_ptr<wz::Component> CloneComponent() const override;

  static GameManager* Instance;

  std::unique_ptr<GooglePlayManager> googlePlayManager;
  AudioManager* audioManager = nullptr;
  std::unique_ptr<PlayerStatsStorage> playerStats;
  std::unique_ptr<GameFieldStorage> gameFieldStorage;
  std::unique_ptr<InventoryStorage> inventoryStorage;
  // What this device last sent to the cloud saved game.
  std::unique_ptr<CloudSyncStorage> cloudSync;
  // Writes the three storages' files as one (every save of a storage goes through it).
  std::unique_ptr<ProgressWriter> progressWriter;
  std::vector<AnimalSO*> animalsList;
  GameController* gameController = nullptr;
  bool showAds = true;
  int timeBeforeAdDuration = 200;
  static int a1, a2, a3;
  std::string secret;
  // The picture of the store's currency on purchase offers; none until a download brought it.
  wz::SpritePtr currencySprite;
  // The save-file password: the three numbers in the order a1, a3, a2.
  static std::string StoragePassword();

  void LoadStorages();
  void StartGame();
  void LoadScene(const std::string& sceneName, float duration);
  void RestartGame();
  AnimalSO* GetAnimalByID(int animalID) const;
  void CheckLanguage();
  void UpdateLang(const std::string& needLang);

  // The app's part of the start step, which reaches past the manager's own
  // floor: the advert manager's start, the names the games services give the
  // achievements, and who hears the store and the host (src/app/manager_links.cpp).
  // The loading scene's builder sets it; it runs in the start step of the live
  // manager, before the saves load.
  std::function<void(GameManager&)> linkApp;

  // The store and the host (game_manager_store.cpp): the answers to coin-pack
  // purchases and the currency picture.
  void PurchaseSuccessEvent(const std::string& id);
  void PurchaseFailedEvent(const std::string& id);
  // Downloads the picture over frames; a failed download changes nothing.
  void LoadCurrencySprite(const std::string& url);
  wz::SpritePtr GetCurrencySprite() const { return currencySprite; }
  // A download of the picture is under way.
  bool LoadingCurrencySprite() const { return currencyLoading_; }

  void OnStart() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Gives the storages what they report outward: cloud-save requests, the
  // best score, and the events their labels and badges listen to.
  void LinkStorages();
  wz::web::Request currencyRequest_;
  bool currencyLoading_ = false;
  bool isInstance_ = false;
};

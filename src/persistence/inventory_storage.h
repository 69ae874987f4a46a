#pragma once
// The player's collection: one record per animal met, made on demand.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "persistence/inventory_data.h"

class PlayerStatsStorage;

class InventoryStorage {
 public:
  static inline const std::string FILE_NAME = "H_inventory_data";
  // The records in load or creation order (saved as they are) and an index
  // over the same records by id (the later one wins for a duplicated id).
  std::vector<std::shared_ptr<InventoryData>> inventory;
  std::unordered_map<int, std::shared_ptr<InventoryData>> map;

  // The alternative of an animal that can be unlocked, as the catalogue gives it.
  struct UnlockTarget {
    int animalID = 0;
    int price = 0;
    std::optional<int> neededAnimalID;  // the animal whose merges unlock it; none: never
    int neededCount = 0;
  };

  // How the storage reaches the rest of the game, set by its owner; an empty
  // one does nothing (tests of the storage alone).
  std::function<void()> writeProgress;      // a save writes the whole progress as one
  std::function<void()> requestCloudSave;   // after a save with the cloud flag
  std::function<void()> onNewAnimalCanBuy;  // the map button shows its badge
  // The second merge target of an animal, the one that can be unlocked.
  std::function<std::optional<UnlockTarget>(int animalID)> unlockTargetOf;
  const PlayerStatsStorage* playerStats = nullptr;  // coins and the info-window setting

  void InitStorage(const std::string& secret);
  InventoryData* GetInventoryData(int animalId);
  InventoryData* GetOrCreateInventoryData(int animalID);
  InventoryData* BuyNewAnimal(int animalId);
  void ChangeSelectedIndex(int animalID, int selectedIndex);
  bool IsWasShowInfo(int animalID);
  void AnimalMerged(int animalID, int count);
  void CheckNewMonsterCanBuy(int animalID);
  void Save(bool saveCloud);
  std::string GetJson() const;
  static std::vector<InventoryData> ParseJsonList(const std::string& json, bool needEncrypt);

 private:
  std::string secret_;
};

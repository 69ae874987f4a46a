#pragma once
// The player's collection: one record per animal met, made on demand.
#include <string>
#include <unordered_map>
#include <vector>
#include <memory>

#include "persistence/inventory_data.h"

class InventoryStorage {
 public:
  static inline const std::string FILE_NAME = "H_inventory_data";
  // The records in load or creation order (saved as they are) and an index
  // over the same records by id (the later one wins for a duplicated id).
  std::vector<std::shared_ptr<InventoryData>> inventory;
  std::unordered_map<int, std::shared_ptr<InventoryData>> map;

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

#include "persistence/inventory_storage.h"

#include "core/event_names.h"
#include "core/game_manager.h"
#include "gameplay/animal_so.h"
#include "persistence/encryption_helper.h"
#include "persistence/json_helper_my.h"
#include "persistence/player_stats_storage.h"
#include "platform/event_bus.h"
#include "persistence/store_entry.h"

void InventoryStorage::InitStorage(const std::string& secret) {
  secret_ = secret;
  inventory.clear();
  map.clear();
  if (auto text = store_entry::Load(FILE_NAME, secret_)) {
    for (auto& rec : ParseJsonList(*text, false))
      inventory.push_back(std::make_shared<InventoryData>(rec));
  }
  for (auto& rec : inventory) map[rec->animalID] = rec;
}

InventoryData* InventoryStorage::GetInventoryData(int animalId) {
  auto it = map.find(animalId);
  return it == map.end() ? nullptr : it->second.get();
}

InventoryData* InventoryStorage::GetOrCreateInventoryData(int animalID) {
  if (auto* rec = GetInventoryData(animalID)) return rec;
  auto rec = std::make_shared<InventoryData>();
  rec->animalID = animalID;
  inventory.push_back(rec);
  map[animalID] = rec;
  return rec.get();
}

InventoryData* InventoryStorage::BuyNewAnimal(int animalId) {
  InventoryData* rec = GetOrCreateInventoryData(animalId);
  rec->enabled = true;
  return rec;
}

void InventoryStorage::ChangeSelectedIndex(int animalID, int selectedIndex) {
  GetOrCreateInventoryData(animalID)->selectedMergeIndex = selectedIndex;
}

bool InventoryStorage::IsWasShowInfo(int animalID) {
  return GetOrCreateInventoryData(animalID)->wasShowInfo;
}

void InventoryStorage::AnimalMerged(int animalID, int count) {
  InventoryData* rec = GetOrCreateInventoryData(animalID);
  rec->collectedCount += count;
  GameManager* gm = GameManager::Instance;
  if (gm && gm->playerStats && gm->playerStats->data.showAnimalInfoWindow == 1)
    rec->wasShowInfo = true;
  Save(true);
  CheckNewMonsterCanBuy(animalID);
}

void InventoryStorage::CheckNewMonsterCanBuy(int animalID) {
  GetOrCreateInventoryData(animalID);
  GameManager* gm = GameManager::Instance;
  if (!gm) return;
  const AnimalSO* animal = gm->GetAnimalByID(animalID);
  if (!animal || animal->mergedAnimals.size() < 2) return;
  const AnimalSO* target = animal->mergedAnimals[1];
  if (const InventoryData* t = GetInventoryData(target->id); t && t->enabled) return;
  if (gm->playerStats->data.money < target->price) return;
  const AnimalSO* needed = target->condition.animal;
  if (!needed) return;
  const InventoryData* c = GetInventoryData(needed->id);
  if (c && c->collectedCount >= target->condition.count)
    wz::EventBus::Emit(EventNames::NEW_ANIMAL_CAN_BUY);
}

std::string InventoryStorage::GetJson() const {
  std::vector<InventoryData> list;
  list.reserve(inventory.size());
  for (auto& rec : inventory) list.push_back(*rec);
  return JsonHelperMy::ToJson(list);
}

void InventoryStorage::Save(bool saveCloud) {
  store_entry::Save(FILE_NAME, secret_, GetJson());
  if (saveCloud) GameManager::RequestCloudSave();
}

std::vector<InventoryData> InventoryStorage::ParseJsonList(const std::string& json,
                                                          bool needEncrypt) {
  if (json.empty()) return {};
  return JsonHelperMy::ParseList<InventoryData>(needEncrypt ? EncryptionHelper::Decrypt(json) : json);
}

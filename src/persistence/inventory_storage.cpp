/*
 * Keeps one shared record per animal id in a list that gives the saved order and an index that
 * finds it by id. InitStorage fills both from the stored file and has to run first, as it also
 * keeps the secret that a direct save uses. GetOrCreateInventoryData adds a record to both for a
 * new id, and a merge raises the count, saves, then checks whether an unlock has come within
 * reach. Other changes stay in memory until the next save.
 */
#include "persistence/inventory_storage.h"

#include "persistence/encryption_helper.h"
#include "persistence/json_helper_my.h"
#include "persistence/player_stats_storage.h"
#include "persistence/store_entry.h"
#include "platform/math.h"

void InventoryStorage::InitStorage(const std::string& secret) {
  secret_ = secret;
  inventory.clear();
  map.clear();
  if (auto text = store_entry::Load(FILE_NAME, secret_)) {
    // The load has already opened the text with the secret, so it is parsed without a further
    // decryption.
    for (auto& rec : ParseJsonList(*text, false))
      inventory.push_back(std::make_shared<InventoryData>(rec));
  }
  for (auto& rec : inventory) map[rec->animalID] = rec;
}

InventoryData* InventoryStorage::GetInventoryData(int animalId) {
  auto it = map.find(animalId);
  return it == map.end() ? nullptr : it->second.get();
}

// The pointer stays good while the list grows, because the records live behind shared pointers.
// InitStorage drops the records, so do not keep it across that call.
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
  rec->collectedCount = wz::AddSaturated(rec->collectedCount, count);
  if (playerStats && playerStats->data.showAnimalInfoWindow == 1) rec->wasShowInfo = true;
  Save(true);
  CheckNewMonsterCanBuy(animalID);
}

void InventoryStorage::CheckNewMonsterCanBuy(int animalID) {
  GetOrCreateInventoryData(animalID);
  if (!unlockTargetOf || !playerStats) return;
  std::optional<UnlockTarget> target = unlockTargetOf(animalID);
  if (!target) return;
  if (const InventoryData* t = GetInventoryData(target->animalID); t && t->enabled) return;
  // With a price of 500 and a needed count of 3, 499 coins end the check here, while 500 coins and
  // 3 collected reach the callback.
  if (playerStats->data.money < target->price) return;
  if (!target->neededAnimalID) return;
  const InventoryData* c = GetInventoryData(*target->neededAnimalID);
  if (c && c->collectedCount >= target->neededCount && onNewAnimalCanBuy) onNewAnimalCanBuy();
}

std::string InventoryStorage::GetJson() const {
  std::vector<InventoryData> list;
  list.reserve(inventory.size());
  for (auto& rec : inventory) list.push_back(*rec);
  return JsonHelperMy::ToJson(list);
}

void InventoryStorage::Save(bool saveCloud) {
  if (writeProgress)
    writeProgress();
  else
    store_entry::Save(FILE_NAME, secret_, GetJson());
  if (saveCloud && requestCloudSave) requestCloudSave();
}

std::vector<InventoryData> InventoryStorage::ParseJsonList(const std::string& json,
                                                          bool needEncrypt) {
  if (json.empty()) return {};
  return JsonHelperMy::ParseList<InventoryData>(needEncrypt ? EncryptionHelper::Decrypt(json) : json);
}

/*
 * Holds the field's animals in memory and moves them to and from the file store and JSON text.
 * InitStorage comes first, because it sets the secret and replaces gameField with the stored list.
 */
#include "persistence/game_field_storage.h"

#include "persistence/encryption_helper.h"
#include "persistence/json_helper_my.h"
#include "persistence/store_entry.h"
#include "platform/log.h"

void GameFieldStorage::InitStorage(const std::string& secret) {
  secret_ = secret;
  auto text = store_entry::Load(FILE_NAME, secret_);
  gameField = text ? ParseJsonList(*text, false) : std::vector<GameFieldData>{};
}

void GameFieldStorage::Save(bool saveCloud) {
  // The owner's writer takes the place of this record's own write; it does not add to it.
  if (writeProgress)
    writeProgress();
  else
    store_entry::Save(FILE_NAME, secret_, GetJson());
  if (saveCloud && requestCloudSave) requestCloudSave();
}

void GameFieldStorage::Clear() {
  gameField.clear();
  Save(true);
}

std::string GameFieldStorage::GetJson() const { return JsonHelperMy::ToJson(gameField); }

void GameFieldStorage::FillFromJson(const std::string& json) {
  if (json.empty()) return;
  try {
    auto items = JsonHelperMy::FromJson<GameFieldData>(json);
    // An empty list is ignored like an unreadable one, so neither can wipe the animals already
    // held.
    if (items && !items->empty()) gameField = std::move(*items);
  } catch (const std::exception& e) {
    wz::log::Exception(e);
  }
}

std::vector<GameFieldData> GameFieldStorage::ParseJsonList(const std::string& json,
                                                          bool needEncrypt) {
  if (json.empty()) return {};
  return JsonHelperMy::ParseList<GameFieldData>(needEncrypt ? EncryptionHelper::Decrypt(json) : json);
}

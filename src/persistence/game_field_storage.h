#pragma once
// Keeps the snapshot of the animals lying in the field.
#include <functional>
#include <string>
#include <vector>

#include "persistence/game_field_data.h"

class GameFieldStorage {
 public:
  using GameFieldData = ::GameFieldData;
  static inline const std::string FILE_NAME = "H_game_field_data";
  std::vector<GameFieldData> gameField;
  // Set by the storage's owner: a save writes the whole progress as one, and
  // a save with the cloud flag then asks for the cloud copy.
  std::function<void()> writeProgress;
  std::function<void()> requestCloudSave;

  void InitStorage(const std::string& secret);
  std::vector<GameFieldData>& GetGameField() { return gameField; }
  // Replaces the snapshot with the records of the animals now in the field
  // (the drop controller leaves out the held one). Nothing is saved.
  void SetGameField(std::vector<GameFieldData> animals) { gameField = std::move(animals); }
  void Save(bool saveCloud);
  void Clear();
  std::string GetJson() const;
  void FillFromJson(const std::string& json);
  static std::vector<GameFieldData> ParseJsonList(const std::string& json, bool needEncrypt);

 private:
  std::string secret_;
};

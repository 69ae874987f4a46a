#pragma once
// Keeps the snapshot of the animals lying in the field.
#include <string>
#include <vector>

#include "persistence/game_field_data.h"

namespace wz { class SceneObject; }
class Jelly;

class GameFieldStorage {
 public:
  using GameFieldData = ::GameFieldData;
  static inline const std::string FILE_NAME = "H_game_field_data";
  std::vector<GameFieldData> gameField;

  void InitStorage(const std::string& secret);
  std::vector<GameFieldData>& GetGameField() { return gameField; }
  void SetGameField(wz::SceneObject* animalsParent, Jelly* lastAnimal);
  void Save(bool saveCloud);
  void Clear();
  std::string GetJson() const;
  void FillFromJson(const std::string& json);
  static std::vector<GameFieldData> ParseJsonList(const std::string& json, bool needEncrypt);

 private:
  std::string secret_;
};

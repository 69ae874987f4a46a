#pragma once
// The player's record of one animal in the collection.
#include <cstdint>

struct InventoryData {
  int32_t animalID = 0;
  int32_t collectedCount = 0;
  bool enabled = false;
  int32_t selectedMergeIndex = 0;
  bool wasShowInfo = false;

  template <class V>
  void VisitFields(V& v) {
    v("animalID", animalID);
    v("collectedCount", collectedCount);
    v("enabled", enabled);
    v("selectedMergeIndex", selectedMergeIndex);
    v("wasShowInfo", wasShowInfo);
  }
};

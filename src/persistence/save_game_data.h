#pragma once
// The progress that travels to the cloud: the statistics record and the field
// snapshot, each as the JSON text its storage writes locally.
#include <string>

struct SaveGameData {
  std::string playerStats;
  std::string gamefield;

  template <class V>
  void VisitFields(V& v) {
    v("playerStats", playerStats);
    v("gamefield", gamefield);
  }
};

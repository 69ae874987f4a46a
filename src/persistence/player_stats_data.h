/*
 * Holds plain values with the defaults used when nothing could be loaded, and hands them by
 * reference to a visitor that can read or fill them.
 */
#pragma once
// The player's statistics and small settings, saved as one JSON record.
#include <cstdint>

struct PlayerStatsData {
  int32_t highscore = 0;
  int32_t score = 0;
  float musicVolume = 0.25f;
  float soundVolume = 0.5f;
  int32_t animalDropID = 0;
  int32_t step = 0;
  int32_t showAnimalInfoWindow = 0;
  int32_t wasPrompt = 0;
  int32_t money = 0;

  // The keys name the values in stored records, so a renamed key no longer matches older saves.
  template <class V>
  void VisitFields(V& v) {
    v("highscore", highscore);
    v("score", score);
    v("musicVolume", musicVolume);
    v("soundVolume", soundVolume);
    v("animalDropID", animalDropID);
    v("step", step);
    v("showAnimalInfoWindow", showAnimalInfoWindow);
    v("wasPrompt", wasPrompt);
    v("money", money);
  }
};

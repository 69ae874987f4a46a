/*
 * Holds the shared names as inline static members, so the files that include it use one object per
 * name and need no separate definition. RegisterScenes passes the two scene names to the scene
 * manager.
 */
#pragma once
// Scene, layer, reward, purchase, remote-setting and preference names.
// Every part of the game uses these constants, never the literals.
#include <string>

struct TagManager {
  static inline const std::string TAG_LOADING_SCENE = "LoadingScene";
  static inline const std::string TAG_GAME_SCENE = "GameScene";
  static inline const std::string LAYER_ANIMALS = "Animals";
  static inline const std::string LAYER_SPAWN = "Spawn";
  static inline const std::string LAYER_UI = "UI";
  static inline const std::string YG_LEADERBOARD1 = "LB1";
  static inline const std::string YG_FLAG_TIME_AD = "TIME_AD";
  // These codes are compile-time integers, unlike the string names around them.
  static constexpr int YG_REWARD_AD = 1;
  static constexpr int YG_REWARD_ADD_COINS = 3;
  static inline const std::string YG_PURCHASE_COINS1 = "coins1";
  static inline const std::string YG_PURCHASE_COINS2 = "coins2";
  static inline const std::string YG_PURCHASE_COINS3 = "coins3";
  static inline const std::string YG_PURCHASE_COINS4 = "coins4";
  static inline const std::string FLAG_SHOW_ADS = "show_ads_helloween";
  static inline const std::string FLAG_TIME_AD = "time_ad_helloween";
  // A stored preference is found by its exact key, so changing one of these strings loses the
  // values saved under the old one.
  static inline const std::string PREF_KEY_MUSIC_VOLUME = "musicVolume";
  static inline const std::string PREF_KEY_SOUND_VOLUME = "soundVolume";
  static inline const std::string PREF_KEY_SAVED_LANG = "saved_lang";
};

// The shared names are part of what other parts, the saves and the
// preference store rely on: their values are fixed.
#include <gtest/gtest.h>

#include "core/event_names.h"
#include "core/tag_manager.h"

namespace {

// Each row sets a constant against a literal written out by hand, so changing a value fails here
// even if all the code that uses the constant still agrees with itself. Similar names may hold
// different strings: YG_FLAG_TIME_AD is "TIME_AD", FLAG_TIME_AD is "time_ad_helloween".
TEST(SharedNames, TagsKeysAndIdsHaveTheirFixedValues) {
  const struct {
    // Refers to the std::string constant itself, so EXPECT_EQ compares the characters with the
    // literal and not two pointers.
    const std::string& name;
    const char* value;
  } texts[] = {
      {TagManager::TAG_LOADING_SCENE, "LoadingScene"},
      {TagManager::TAG_GAME_SCENE, "GameScene"},
      {TagManager::LAYER_ANIMALS, "Animals"},
      {TagManager::LAYER_SPAWN, "Spawn"},
      {TagManager::LAYER_UI, "UI"},
      {TagManager::YG_LEADERBOARD1, "LB1"},
      {TagManager::YG_FLAG_TIME_AD, "TIME_AD"},
      {TagManager::YG_PURCHASE_COINS1, "coins1"},
      {TagManager::YG_PURCHASE_COINS2, "coins2"},
      {TagManager::YG_PURCHASE_COINS3, "coins3"},
      {TagManager::YG_PURCHASE_COINS4, "coins4"},
      {TagManager::FLAG_SHOW_ADS, "show_ads_helloween"},
      {TagManager::FLAG_TIME_AD, "time_ad_helloween"},
      {TagManager::PREF_KEY_MUSIC_VOLUME, "musicVolume"},
      {TagManager::PREF_KEY_SOUND_VOLUME, "soundVolume"},
      {TagManager::PREF_KEY_SAVED_LANG, "saved_lang"},
  };
  for (const auto& t : texts) EXPECT_EQ(t.name, t.value);
  // These ids are integers, so they are checked outside the table of strings.
  EXPECT_EQ(TagManager::YG_REWARD_AD, 1);
  EXPECT_EQ(TagManager::YG_REWARD_ADD_COINS, 3);  // 1 and 3, not 1 and 2
}

// A value that repeats its constant's name also keeps the ten events distinct, so a value copied
// from a neighbour fails. A new event is covered only once it gets a row here.
TEST(SharedNames, EveryEventIsNamedAfterItself) {
  const struct {
    const std::string& name;
    const char* value;
  } events[] = {
      {EventNames::UPDATE_MONEY_TEXT_UI, "UPDATE_MONEY_TEXT_UI"},
      {EventNames::UPDATE_SCORE_TEXT_UI, "UPDATE_SCORE_TEXT_UI"},
      {EventNames::UPDATE_HIGHSCORE_TEXT_UI, "UPDATE_HIGHSCORE_TEXT_UI"},
      {EventNames::SHAKE_SCORE_TEXT_UI, "SHAKE_SCORE_TEXT_UI"},
      {EventNames::SHAKE_MONEY_TEXT_UI, "SHAKE_MONEY_TEXT_UI"},
      {EventNames::ADD_SHOP_COINS, "ADD_SHOP_COINS"},
      {EventNames::NEW_ANIMAL_CAN_BUY, "NEW_ANIMAL_CAN_BUY"},
      {EventNames::SHOW_TOAST, "SHOW_TOAST"},
      {EventNames::ANIMAL_SELECTED, "ANIMAL_SELECTED"},
      {EventNames::MAP_HIDE_CONDITIONS, "MAP_HIDE_CONDITIONS"},
  };
  for (const auto& e : events) EXPECT_EQ(e.name, e.value);
}

}  // namespace

/*
 * Gives senders and listeners on the event bus one shared spelling of each event, so a mistyped
 * name fails to compile instead of going unheard.
 */
#pragma once
// Names of the events on the bus; each value is its own name.
#include <string>

struct EventNames {
  // Being inline, each string has a single definition however many files include this header.
  static inline const std::string UPDATE_MONEY_TEXT_UI = "UPDATE_MONEY_TEXT_UI";
  static inline const std::string UPDATE_SCORE_TEXT_UI = "UPDATE_SCORE_TEXT_UI";
  static inline const std::string UPDATE_HIGHSCORE_TEXT_UI = "UPDATE_HIGHSCORE_TEXT_UI";
  static inline const std::string SHAKE_SCORE_TEXT_UI = "SHAKE_SCORE_TEXT_UI";
  static inline const std::string SHAKE_MONEY_TEXT_UI = "SHAKE_MONEY_TEXT_UI";
  static inline const std::string ADD_SHOP_COINS = "ADD_SHOP_COINS";
  static inline const std::string NEW_ANIMAL_CAN_BUY = "NEW_ANIMAL_CAN_BUY";
  // Carries the text to show as its argument.
  static inline const std::string SHOW_TOAST = "SHOW_TOAST";
  static inline const std::string ANIMAL_SELECTED = "ANIMAL_SELECTED";
  static inline const std::string MAP_HIDE_CONDITIONS = "MAP_HIDE_CONDITIONS";
};

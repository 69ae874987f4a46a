#pragma once
// The texts of the stand-ins' own screens (the advert card, the games
// services' panels) in the app's language (App::AppLanguage): Russian,
// Turkish, and English for every other language, as a platform's own
// screens follow the language an app is set to.
#include <string>

#include "platform/games_services.h"

namespace wz::local {

// One text in the three languages of the platform's own screens.
struct TextRow {
  const char* ru;
  const char* en;
  const char* tr;
};
// The row in the app's language: Russian, Turkish, English for the rest.
std::string InAppLanguage(const TextRow& row);
// `text` with its "{}" replaced by `value`.
std::string WithValue(std::string text, const std::string& value);

enum class StandInText {
  Advert,
  RewardedVideo,
  InterstitialAdvert,
  AdvertNote,
  CloseIn,         // "{}": whole seconds left
  CanCloseAdvert,
  Close,
  Achievements,
  Leaderboards,
  SignedInAs,      // "{}": the account
  Loading,
  CloseHint,
  NoAchievements,
  NoScores,
  Unreachable,
  NotSignedIn,
  Unlocked,
  Locked,
  You,
  AchievementNumber,  // "{}": its place among those the game never named
  LeaderboardNumber,  // "{}": its place among the boards
};

std::string Text(StandInText id);
// Text(id) with its "{}" replaced by `value`.
std::string Text(StandInText id, const std::string& value);
// The name in the app's language, else the English one, else any; empty
// when there is none.
std::string InAppLanguage(const games_services::LocalizedText& name);

}  // namespace wz::local

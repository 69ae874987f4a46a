#pragma once
// The texts of the stand-ins' own screens (the advert card, the games
// services' panels) in the app's language (App::AppLanguage): Russian,
// Turkish, and English for every other language, as a platform's own
// screens follow the language an app is set to.
#include <string>

#include "platform/games_services.h"

namespace wz::local {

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

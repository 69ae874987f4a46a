#pragma once
// The texts of the online client's own screens in the app's language
// (App::AppLanguage): Russian, Turkish, and English for every other.
#include <string>

namespace wz::online {

enum class OnlineText {
  Achievements,
  Leaderboards,
  Account,
  SignedInAs,  // "{}": the display name
  Loading,
  NoAchievements,
  NoScores,
  Unreachable,
  NotSignedIn,
  Unlocked,
  Locked,
  You,
  AchievementNumber,  // "{}": its place among those the game never named
  Close,
  Back,
  YourName,
  ChangeName,
  LinkDevice,
  ShowCode,
  EnterCode,
  CodeHint,   // "{}": the code
  CodeEntryHint,
  NameEntryHint,
  Ok,
  Space,
  InvalidName,
  InvalidCode,
  Joined,
  NameSaved,
  TryLater,
};

std::string Text(OnlineText id);
// Text(id) with its "{}" replaced by `value`.
std::string Text(OnlineText id, const std::string& value);

}  // namespace wz::online

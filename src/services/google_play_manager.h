#pragma once
// The game's link to the games services: sign-in at start, the cloud saved
// game, the leaderboard and achievements. Until the services client is in,
// sign-in fails: the chain calls back one second (real time) after Init so
// the game scene opens and the game runs on its local data.
#include <functional>
#include <string>

class GooglePlayManager {
 public:
  static inline const std::string GOOGLE_DEFAULT_SAVED_GAME_NAME = "default_save_jelly";
  static constexpr int kAchievementCount = 16;

  void Init(std::function<void()> onSignIn);
  void SaveGame();
  void SendHighscore(int score);
  void Achiev(int index);
  bool IsSignedIn() const { return isSignedIn; }

  bool isSignedIn = false;
  bool needSaveGame = false;
  bool hasSavedGame = false;

 private:
  std::function<void()> onSignIn_;
};

#pragma once
// The in-game leaderboard window: a list of rows, a close button and its
// blocker. At game over it opens on top of the game-over screen and its close
// starts a new game. The rows come from the games services' leaderboard: the
// best `quantityTop` and up to `quantityAround` on each side of the player,
// at most `maxPlayersCount` of them: the top ones, the player's own, then
// those just ahead of the player, then those behind.
#include <functional>
#include <vector>

#include "platform/engine.h"
#include "platform/games_services.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "ui/window.h"

class PlayerHighscoreUI;

enum class PlayerPhoto { NonePhoto = 0, Small = 1, Medium = 2, Large = 3 };

class LeaderboardWindow : public WindowOf<LeaderboardWindow> {
 public:
  static constexpr float kWidth = 860;
  static constexpr float kRowPitch = 108;

  wz::Ref<wz::Label*> labelTitle;
  wz::Ref<wz::Button*> buttonClose;
  wz::Ref<wz::SceneObject*> root;  // the list area, parent of the rows
  wz::Ref<PlayerHighscoreUI*> rowTemplate;
  int maxQuantityPlayers = 10;
  int quantityTop = 3;
  int quantityAround = 3;
  PlayerPhoto playerPhoto = PlayerPhoto::Small;  // NonePhoto: no photo is downloaded
  std::vector<wz::Ref<wz::Handle<PlayerHighscoreUI>>> players;
  bool lastRequest = false;  // the answer to the latest request is shown
  int maxPlayersCount = 7;

  // The window with its title, list area, message and close button, hidden, on `canvas`.
  static LeaderboardWindow* Build(wz::SceneObject* canvas);

  void Show(bool forGameOver);
  void Hide() override;
  void SetOnHide(std::function<void()> onHide) { onHide_ = std::move(onHide); }
  // What the list says while it has no rows ("" once rows are shown).
  const std::string& message() const;
  // Of the board's entries (best first), those the window shows, best first.
  // The card's height around `rows` rows (a message takes the room of two).
  static float CardHeight(int rows);
  static std::vector<wz::games_services::ScoreEntry> PickRows(
      std::vector<wz::games_services::ScoreEntry> entries, int maxRows, int top);

  void OnStart() override;

 private:
  void RequestEntries();
  void Fill(bool ok, std::vector<wz::games_services::ScoreEntry> entries);
  void ShowMessage(const std::string& text);
  // Sizes the card around `rows` rows, gliding when open.
  void FitCard(int rows, bool glide);

  std::function<void()> onHide_;
  wz::Ref<wz::Label*> labelMessage_;
  int request_ = 0;  // answers to older requests are dropped
  wz::TweenPtr resize_;
};

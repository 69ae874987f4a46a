#pragma once
// The in-game leaderboard window: a list area for rows, a close button and
// its blocker. At game over it opens on top of the game-over screen and its
// close starts a new game.
#include <functional>

#include "platform/engine.h"
#include "platform/ui.h"
#include "ui/window.h"

class LeaderboardWindow : public WindowOf<LeaderboardWindow> {
 public:
  wz::Button* buttonClose = nullptr;
  wz::SceneObject* root = nullptr;  // the list area, parent of the rows
  int maxQuantityPlayers = 10;
  int quantityTop = 3;
  int quantityAround = 3;
  bool lastRequest = false;
  int maxPlayersCount = 7;

  // The window with its title, list area and close button, hidden, on `canvas`.
  static LeaderboardWindow* Build(wz::SceneObject* canvas);

  void Show(bool forGameOver);
  void Hide() override;
  void SetOnHide(std::function<void()> onHide) { onHide_ = std::move(onHide); }
  void OnStart() override;
  void RemapReferences(const wz::CloneMap& map) override;

 private:
  std::function<void()> onHide_;
};

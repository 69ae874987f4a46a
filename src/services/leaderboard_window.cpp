#include "services/leaderboard_window.h"

#include "ui/extensions.h"

void LeaderboardWindow::Show(bool forGameOver) {
  Extensions::DeleteAllChilds(root);
  maxPlayersCount = forGameOver ? 6 : 7;
  wz::Vec3 p = object()->transform.localPosition;
  object()->transform.localPosition = {p.x, forGameOver ? -240.f : -60.f, 0};
  lastRequest = false;
  object()->SetActive(true);
  if (blockUI) blockUI->SetActive(true);
}

void LeaderboardWindow::Hide() {
  object()->SetActive(false);
  if (blockUI) blockUI->SetActive(false);
  if (onHide_) onHide_();
}

void LeaderboardWindow::OnStart() {
  if (buttonClose) buttonClose->AddListener([this] { Hide(); });
}

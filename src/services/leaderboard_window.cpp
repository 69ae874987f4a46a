#include "services/leaderboard_window.h"

#include "core/lite_localization.h"
#include "ui/design_texts.h"
#include "ui/extensions.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

LeaderboardWindow* LeaderboardWindow::Build(SceneObject* canvas) {
  auto* w = Window::Create<LeaderboardWindow>(canvas, "LeaderboardWindow", {860, 860});
  SceneObject* panel = w->object();
  auto* title = ui::MakeLabel(panel, "Title", design_texts::LeaderboardTitle(), 72, palette::Text);
  ui::RectOf(title->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({840, 110}).Pos({0, -40});
  SceneObject* list = ui::MakeRect(panel, "List");
  ui::RectOf(list)->Anchor({0, 0}, {1, 1}).Size({-80, -360}).Pos({0, 10});
  auto* empty =
      ui::MakeLabel(panel, "Empty", design_texts::LeaderboardEmpty(), 44, palette::Text, FontWeight::Regular);
  empty->wrap = true;
  ui::RectOf(empty->object())->Size({760, 200}).Pos({0, 40});
  Button* close = ui::MakeButton(panel, "Close", LiteLocalization::Close(), palette::Accent, {420, 140});
  ui::RectOf(close->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Pos({0, 48});
  w->buttonClose = close;
  w->root = list;
  return w;
}

void LeaderboardWindow::Show(bool forGameOver) {
  Extensions::DeleteAllChilds(root);
  maxPlayersCount = forGameOver ? 6 : 7;
  Vec3 p = object()->transform.localPosition;
  object()->transform.localPosition = {p.x, forGameOver ? -240.f : -60.f, 0};
  lastRequest = false;
  Open();
}

void LeaderboardWindow::Hide() {
  Close();
  if (onHide_) onHide_();
}

void LeaderboardWindow::OnStart() {
  if (buttonClose) buttonClose->AddListener([this] { Hide(); });
}

void LeaderboardWindow::RemapReferences(const CloneMap& map) {
  Window::RemapReferences(map);
  buttonClose = map.Map(buttonClose);
  root = map.Map(root);
}

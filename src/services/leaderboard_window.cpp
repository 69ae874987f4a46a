/*
 * Shows a window of leaderboard rows and, while there are none, a message in their place. Each
 * opening empties the list, sizes the card for a message, opens the window and then asks for the
 * entries. The answer is trimmed to the rows that fit and cloned row by row from a hidden
 * template. A request counter ties each answer to its opening, so a late one can't fill a list
 * that has since been emptied. The message and the rows share one card, whose height follows what
 * is shown.
 */
#include "services/leaderboard_window.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "platform/tween.h"
#include "services/google_play_manager.h"
#include "services/player_highscore_ui.h"
#include "ui/design_texts.h"
#include "ui/extensions.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;
using games_services::ScoreEntry;

namespace {

// The panel around `rows` rows: the title above the list, the close button below.
constexpr float kTop = 32, kTitle = 96, kAboveList = 16, kBelowList = 24, kButton = 130, kBottom = 40;
// Comes to 330 plus 108 for each row: 546 for the two message rows, 978 for six rows and 1086 for
// seven.
float PanelHeight(int rows) {
  return kTop + kTitle + kAboveList + LeaderboardWindow::kRowPitch * float(rows) - 8 + kBelowList + kButton +
         kBottom;
}
// The rows' room a message takes (loading, not signed in, nothing there).
constexpr int kMessageRows = 2;
constexpr float kResizeSeconds = 0.15f;

}  // namespace

LeaderboardWindow* LeaderboardWindow::Build(SceneObject* canvas) {
  auto* w = Window::Create<LeaderboardWindow>(canvas, "LeaderboardWindow", {kWidth, PanelHeight(7)});
  SceneObject* panel = w->object();
  // Titled in the language of each opening (Show): it may change in the settings meanwhile.
  auto* title = ui::MakeLabel(panel, "Title", design_texts::LeaderboardTitle(), 68, palette::Text);
  title->shrinkToFit = true;
  ui::RectOf(title->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({800, kTitle}).Pos({0, -kTop});
  SceneObject* list = ui::MakeRect(panel, "List");
  // Stretched with the panel's height less 338, which leaves 108 * rows - 8 for the list, so it
  // follows FitCard without being resized itself.
  ui::RectOf(list)
      ->Anchor({0.5f, 0}, {0.5f, 1})
      .Pivot({0.5f, 1})
      .Size({PlayerHighscoreUI::kWidth, -(kTop + kTitle + kAboveList + kBelowList + kButton + kBottom)})
      .Pos({0, -(kTop + kTitle + kAboveList)});
  // Shown while the list has no rows: loading, not signed in, nothing there.
  auto* message = ui::MakeLabel(panel, "Message", "", 44, palette::Text, FontWeight::Regular);
  message->wrap = true;
  message->shrinkToFit = true;
  ui::RectOf(message->object())->Size({720, 220}).Pos({0, 10});
  Button* close = ui::MakeButton(panel, "Close", LiteLocalization::Close(), palette::Accent, {420, kButton});
  ui::RectOf(close->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Pos({0, kBottom});
  // The template hangs under the panel and not under the list, because Show deletes all children
  // of the list.
  w->rowTemplate = PlayerHighscoreUI::BuildTemplate(panel);
  w->labelTitle = title;
  w->buttonClose = close;
  w->root = list;
  w->labelMessage_ = message;
  return w;
}

// Open must come before RequestEntries: an answer is taken only while the window is open, and a
// message glides the card only then.
void LeaderboardWindow::Show(bool forGameOver) {
  Extensions::DeleteAllChilds(root);
  players.clear();
  maxPlayersCount = forGameOver ? 6 : 7;
  // The card fits what it shows, around its place.
  Vec3 p = object()->transform.localPosition;
  object()->transform.localPosition = {p.x, forGameOver ? -240.f : -60.f, 0};
  // Set at once, so the window doesn't open at the height of its last use and then shrink.
  FitCard(kMessageRows, false);
  // At game over the screen beneath has dimmed the game already; its score stays clear.
  if (blockUI)
    if (auto* dim = blockUI->GetComponent<ImageView>()) dim->color = forGameOver ? Color{0, 0, 0, 0} : palette::Dim;
  if (labelTitle) labelTitle->SetText(design_texts::LeaderboardTitle());
  if (Label* label = buttonClose ? buttonClose->object()->GetComponentInChildren<Label>(true) : nullptr)
    label->SetText(LiteLocalization::Close());
  lastRequest = false;
  Open();
  RequestEntries();
}

// The callback runs after Close, so it finds the window already closed.
void LeaderboardWindow::Hide() {
  Close();
  if (onHide_) onHide_();
}

// Returns a reference into the label, so its text changes with the next message; copy it to keep
// it.
const std::string& LeaderboardWindow::message() const {
  static const std::string none;
  return labelMessage_ && labelMessage_->object()->activeSelf() ? labelMessage_->text : none;
}

// An empty text only hides the label and leaves the height alone, since Fill sizes the card for
// its rows right after.
void LeaderboardWindow::ShowMessage(const std::string& text) {
  if (!labelMessage_) return;
  labelMessage_->SetText(text);
  labelMessage_->object()->SetActive(!text.empty());
  if (!text.empty()) FitCard(kMessageRows, true);
}

float LeaderboardWindow::CardHeight(int rows) { return PanelHeight(rows); }

void LeaderboardWindow::FitCard(int rows, bool glide) {
  const float to = PanelHeight(rows);
  // A glide still running would go on writing its own height against the new one.
  if (resize_) resize_->Kill();
  Handle<LeaderboardWindow> self(this);
  auto apply = [self](float h) {
    LeaderboardWindow* w = self.get();
    if (!w) return;
    ui::RectOf(w->object())->Size({kWidth, h});
  };
  if (!glide || !isOpen()) {
    apply(to);
    return;
  }
  // Starts from the card's present height, so a glide cut short by another goes on without a jump.
  resize_ = TweenFloat([self] { return self ? ui::RectOf(self->object())->sizeDelta.y : 0.f; }, apply, to,
                       kResizeSeconds);
  resize_->SetUpdate(true).SetTarget(object());
}

void LeaderboardWindow::RequestEntries() {
  // If the window is closed and shown again before the first answer, that answer carries 1 while
  // request_ is 2, and it is dropped.
  const int id = ++request_;
  GooglePlayManager* services =
      GameManager::Instance ? GameManager::Instance->googlePlayManager.get() : nullptr;
  auto answer = [h = Handle<LeaderboardWindow>(this), id](bool ok, std::vector<ScoreEntry> entries) {
    LeaderboardWindow* w = h.get();
    if (w && id == w->request_ && w->isOpen()) w->Fill(ok, std::move(entries));
  };
  if (!services || !services->LoadLeaderboard(quantityTop, quantityAround, answer)) {
    ShowMessage(design_texts::LeaderboardEmpty());
    return;
  }
  ShowMessage(LiteLocalization::Loading());
}

// With top 3 and six rows, ranks 1, 2, 3, 10 to 16 and the player at 13 give 1, 2, 3, then 13, 12,
// 11. A seventh row would add 10.
std::vector<ScoreEntry> LeaderboardWindow::PickRows(std::vector<ScoreEntry> entries, int maxRows, int top) {
  // Stable, so entries that share a rank keep the order they came in.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.rank < b.rank; });
  const int n = int(entries.size());
  if (n <= maxRows) return entries;
  std::vector<bool> take(size_t(n), false);
  int taken = 0;
  auto pick = [&](int i) {
    if (i < 0 || i >= n || take[size_t(i)] || taken >= maxRows) return;
    take[size_t(i)] = true;
    ++taken;
  };
  int me = -1;
  for (int i = 0; i < n; ++i)
    if (entries[size_t(i)].isThisPlayer) me = i;
  // The best first, then the player, then those just ahead of them (the ones
  // to beat, and no gap under the best when there is room), then behind.
  for (int i = 0; i < std::min(top, n); ++i) pick(i);
  if (me >= 0) {
    for (int i = me; i >= 0; --i) pick(i);
    for (int i = me + 1; i < n; ++i) pick(i);
  }
  // Adds rows only when no entry is the player's; otherwise the two loops above have already
  // offered every index.
  for (int i = 0; i < n; ++i) pick(i);
  // Collected by index and not in the order picked, so the result stays sorted by rank.
  std::vector<ScoreEntry> out;
  for (int i = 0; i < n; ++i)
    if (take[size_t(i)]) out.push_back(entries[size_t(i)]);
  return out;
}

// Rows are only added here; the list was emptied by Show before the request.
void LeaderboardWindow::Fill(bool ok, std::vector<ScoreEntry> entries) {
  lastRequest = true;
  if (!ok) {
    ShowMessage(design_texts::LeaderboardUnavailable());
    return;
  }
  // The default of 10 holds a full answer: 3 at the top, 3 ahead of the player, the player and 3
  // behind.
  if (int(entries.size()) > maxQuantityPlayers) entries.resize(size_t(maxQuantityPlayers));
  entries = PickRows(std::move(entries), maxPlayersCount, quantityTop);
  if (entries.empty()) {
    ShowMessage(design_texts::LeaderboardNoScores());
    return;
  }
  ShowMessage("");
  FitCard(int(entries.size()), true);
  for (size_t i = 0; i < entries.size(); ++i) {
    const ScoreEntry& e = entries[i];
    PlayerHighscoreUI* row = Clone(*rowTemplate, root);
    ui::RectOf(row->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Pos({0, -kRowPitch * float(i)});
    // The data is filled in before the row goes active, because its OnEnable reads the photo
    // address from it.
    row->data.rank = std::to_string(e.rank);
    row->data.playerName = e.playerName;
    row->data.score = std::to_string(e.score);
    // The text "null" makes the row's Load return at once, so its placeholder picture stays.
    row->data.photoUrl = e.photoUrl.empty() || playerPhoto == PlayerPhoto::NonePhoto ? "null" : e.photoUrl;
    row->data.inTop = e.rank <= quantityTop;
    row->data.thisPlayer = e.isThisPlayer;
    row->object()->SetActive(true);
    row->UpdateEntries();
    players.emplace_back(row);
  }
}

void LeaderboardWindow::OnStart() {
  // Goes through Hide and not Close, so that the callback given to SetOnHide runs too.
  if (buttonClose) buttonClose->AddListener([this] { Hide(); });
}


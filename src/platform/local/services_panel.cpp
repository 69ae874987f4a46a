/*
 * Draws a list screen over the game and closes it on a tap or on the overlay's back action. Open
 * builds the fixed parts and shows a loading message; ShowRows or ShowMessage later replace the
 * state and call Fill, which rebuilds the list from rows_ and message_. A message that is not
 * empty takes the place of the rows.
 */
#include "platform/local/services_panel.h"

#include "platform/local/overlay_widgets.h"
#include "platform/local/stand_in_texts.h"
#include "platform/overlay.h"

namespace wz::local {

using namespace widgets;

namespace {
// Room for every achievement of a game of sixteen, or a board's best and
// those around the player.
constexpr int kMaxRows = 16;
constexpr float kRowHeight = 74;
}  // namespace

ServicesPanel* ServicesPanel::Open(bool achievements, const std::string& account) {
  Overlay* overlay = Overlay::Open(achievements ? "Achievements" : "Leaderboards");
  const std::string title = Text(achievements ? StandInText::Achievements : StandInText::Leaderboards);
  SceneObject* root = overlay->object();
  auto* self = root->AddComponent<ServicesPanel>();
  self->achievements_ = achievements;
  self->message_ = Text(StandInText::Loading);
  // The callbacks hold a Handle and test it, so one that outlives the panel does nothing.
  overlay->onBack = [h = Handle<ServicesPanel>(self)] {
    if (h) h->Close();
  };
  // The backdrop is one big button: a tap anywhere closes the screen.
  ImageView* backdrop = MakeBackdrop(root);
  backdrop->object()->AddComponent<Button>()->AddListener([h = Handle<ServicesPanel>(self)] {
    if (h) h->Close();
  });
  // From the top: the title band, the account, the list, the hint.
  constexpr float kBand = 190, kAccount = 70, kHint = 100, kGap = 24;
  const float listHeight = kRowHeight * kMaxRows;
  // The parts add up to 190 + 24 + 70 + 24 + 1184 + 24 + 100 + 48 = 1664, so top is 832 with the
  // panel's centre at 0. A new part must be added here as well as to the steps of y below.
  const float height = kBand + kGap + kAccount + kGap + listHeight + kGap + kHint + 2 * kGap;
  const float top = height / 2;
  ImageView* panel = MakeBox(root, "Panel", kPanel, {920, height});
  panel->shadow = true;
  panel->cornerRadius = 48;
  // The panel lies over the backdrop button; it must not catch taps, or they would not reach the
  // button and close the screen.
  panel->raycastTarget = false;
  // In this method kBand is the local height; in Fill the same name is the stripe colour.
  ImageView* band = MakeBox(panel->object(), "Band", kAccent, {920, kBand}, {0, top - kBand / 2});
  band->cornerRadius = 48;
  band->raycastTarget = false;
  MakeText(band->object(), "Title", title, 76, kTextLight, {820, 150}, {}, FontWeight::Bold);
  float y = top - kBand - kGap;
  MakeText(panel->object(), "Account", Text(StandInText::SignedInAs, account), 44, kText, {820, kAccount},
           {0, y - kAccount / 2});
  y -= kAccount + kGap;
  self->list_ = MakeRect(panel->object(), "List", {820, listHeight}, {0, y - listHeight / 2});
  y -= listHeight + kGap;
  MakeText(panel->object(), "Hint", Text(StandInText::CloseHint), 40, kText, {820, kHint}, {0, y - kHint / 2});
  self->Fill();
  return self;
}

void ServicesPanel::ShowRows(const std::vector<std::string>& rows) {
  rows_ = rows;
  // With rows the message must become empty, or Fill would go on showing the loading text.
  message_ = rows.empty() ? Text(achievements_ ? StandInText::NoAchievements : StandInText::NoScores) : "";
  Fill();
}

void ServicesPanel::ShowMessage(const std::string& text) {
  rows_.clear();
  message_ = text;
  Fill();
}

void ServicesPanel::Fill() {
  SceneObject* list = list_.get();
  if (!list) return;
  // Runs from the last child to the first, so removing one does not shift those still to be
  // removed.
  for (size_t i = list->childCount(); i-- > 0;) DestroyNow(list->child(i));
  // The centre of the first row: 592 - 37 = 555. The next is at 481, and the sixteenth at -555.
  const float top = kRowHeight * kMaxRows / 2 - kRowHeight / 2;
  if (!message_.empty()) {
    MakeText(list, "Message", message_, 48, kText, {800, 200}, {0, top - 60});
    return;
  }
  for (size_t i = 0; i < rows_.size() && i < size_t(kMaxRows); ++i) {
    if (i % 2 == 0)
      MakeBox(list, "Stripe", kBand, {820, kRowHeight}, {0, top - kRowHeight * float(i)})->raycastTarget =
          false;
    // "left\tright": a name on the left, its state or score on the right.
    const std::string& text = rows_[i];
    const size_t tab = text.find('\t');
    const float y = top - kRowHeight * float(i);
    const bool split = tab != std::string::npos;
    // Without a tab, substr(0, npos) gives the whole text. A split row has its name from -390 to
    // 110 and its state from 120 to 390, so the two never overlap.
    Label* left = MakeText(list, "Row", text.substr(0, tab), 42, kText, {split ? 500.f : 780.f, kRowHeight},
                           {split ? -140.f : 0.f, y});
    left->align = TextAlign::Left;
    left->wrap = false;
    if (split) {
      Label* right = MakeText(list, "State", text.substr(tab + 1), 42, kText, {270, kRowHeight}, {255, y});
      right->align = TextAlign::Right;
      right->wrap = false;
    }
  }
}

void ServicesPanel::Close() {
  if (auto* overlay = object()->GetComponent<Overlay>()) overlay->Close();
}

}  // namespace wz::local

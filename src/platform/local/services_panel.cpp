/*
 * Builds a panel on its own overlay and shows either one message or a list of rows in it. Open
 * returns it with a loading message; the caller later passes the answer to ShowRows or
 * ShowMessage, which set rows_ and message_ and let Fill rebuild the list. LeaderboardRows turns a
 * cloud folder's scores into texts for ShowRows.
 */
#include "platform/local/services_panel.h"

#include "platform/local/cloud_folder.h"
#include "platform/local/overlay_widgets.h"
#include "platform/overlay.h"

namespace wz::local {

using namespace widgets;

namespace {
constexpr int kMaxRows = 12;
constexpr float kRowHeight = 84;
}  // namespace

ServicesPanel* ServicesPanel::Open(bool achievements, const std::string& account) {
  Overlay* overlay = Overlay::Open(achievements ? "Achievements" : "Leaderboards");
  SceneObject* root = overlay->object();
  auto* self = root->AddComponent<ServicesPanel>();
  self->achievements_ = achievements;
  self->message_ = "Loading...";
  // A Handle rather than a bare pointer, so a late call after the panel is destroyed does nothing.
  overlay->onBack = [h = Handle<ServicesPanel>(self)] {
    if (h) h->Close();
  };
  // The backdrop is one big button: a tap anywhere closes the screen.
  ImageView* backdrop = MakeBackdrop(root);
  backdrop->object()->AddComponent<Button>()->AddListener([h = Handle<ServicesPanel>(self)] {
    if (h) h->Close();
  });
  ImageView* panel = MakeBox(root, "Panel", kPanel, {920, 1400});
  panel->shadow = true;
  panel->cornerRadius = 48;
  // The panel and its band let pointers through to the backdrop's button; otherwise a tap on them
  // would not close the screen.
  panel->raycastTarget = false;
  // The panel's top edge is at 1400 / 2 = 700, and 605 plus half of 190 puts the band's top edge
  // there too.
  ImageView* band = MakeBox(panel->object(), "Band", kAccent, {920, 190}, {0, 605});
  band->cornerRadius = 48;
  band->raycastTarget = false;
  MakeText(band->object(), "Title", achievements ? "Achievements" : "Leaderboards", 76, kTextLight,
           {800, 150}, {}, FontWeight::Bold);
  MakeText(panel->object(), "Account", "Signed in as " + account, 44, kText, {820, 70}, {0, 470});
  self->list_ = MakeRect(panel->object(), "List", {820, kRowHeight * kMaxRows}, {0, -110});
  MakeText(panel->object(), "Hint", "Tap anywhere or press Escape to close", 40, kText, {820, 60}, {0, -640});
  self->Fill();
  return self;
}

void ServicesPanel::ShowRows(const std::vector<std::string>& rows) {
  rows_ = rows;
  // An empty list becomes a message, because Fill draws rows only while message_ is empty.
  message_ = rows.empty() ? (achievements_ ? "No achievement unlocked yet." : "No scores yet.") : "";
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
  // Goes backwards because each removal shortens the child list; going forwards would skip
  // children.
  for (size_t i = list->childCount(); i-- > 0;) DestroyNow(list->child(i));
  // The centre of the first row: 1008 / 2 - 42 = 462. Each further row is 84 lower, which puts the
  // twelfth at -462.
  const float top = kRowHeight * kMaxRows / 2 - kRowHeight / 2;
  if (!message_.empty()) {
    MakeText(list, "Message", message_, 48, kText, {800, 200}, {0, top - 60});
    return;
  }
  // Rows past kMaxRows stay in rows_ but are not drawn.
  for (size_t i = 0; i < rows_.size() && i < size_t(kMaxRows); ++i) {
    if (i % 2 == 0)
      MakeBox(list, "Stripe", kBand, {820, kRowHeight}, {0, top - kRowHeight * float(i)})->raycastTarget =
          false;
    Label* row =
        MakeText(list, "Row", rows_[i], 42, kText, {780, kRowHeight}, {0, top - kRowHeight * float(i)});
    row->align = TextAlign::Left;
    row->wrap = false;
  }
}

void ServicesPanel::Close() {
  if (auto* overlay = object()->GetComponent<Overlay>()) overlay->Close();
}

std::vector<std::string> ServicesPanel::LeaderboardRows(CloudFolder& cloud, const std::string& account) {
  std::vector<std::string> rows;
  const std::vector<std::string> ids = cloud.LeaderboardIds();
  int n = 0;
  for (const std::string& id : ids) {
    // Numbered, not named by id: the ids are the game's settings.
    ++n;
    // A single leaderboard needs no heading. With several, one whose scores cannot be had keeps
    // its heading and number but lists nothing.
    if (ids.size() > 1) rows.push_back("Leaderboard " + std::to_string(n));
    if (auto scores = cloud.Scores(id, account, 5, 2))
      for (const auto& s : *scores)
        rows.push_back("  " + std::to_string(s.rank) + ".  " + s.playerName + "   " +
                       std::to_string(s.score) + (s.isThisPlayer ? "   (you)" : ""));
  }
  return rows;
}

}  // namespace wz::local

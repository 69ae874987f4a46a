/*
 * Draws the online screens inside an overlay: achievements, one leaderboard, the account, and the
 * entry of a name or a link code. Show resets the page's state, Build makes the pieces that stay
 * while the page is up, Load asks the client, and Fill draws what changes whenever an answer or a
 * key press alters it. Each request remembers the `generation_` it was made under, and its answer
 * is dropped once the page has changed or the panel is gone. Rows travel from Load to Fill as
 * plain strings, with a tab between the left and the right column.
 */
#include "platform/online/online_panel.h"

#include "platform/app.h"
#include "platform/local/overlay_widgets.h"
#include "platform/local/stand_in_texts.h"
#include "platform/online/online_games_services.h"
#include "platform/online/online_texts.h"
#include "platform/overlay.h"

namespace wz::online {

using namespace local::widgets;

namespace {
// Sizes the list's body in Build and caps what Fill draws; further rows are left out. A
// leaderboard's title takes one of them, which leaves 15 for scores.
constexpr int kMaxRows = 16;
constexpr float kRowHeight = 74;
constexpr float kWidth = 920;
// Leaves out I, L, O, 0 and 1, which are easily misread when copied from another screen. With
// Erase these 31 make 32 keys, four full rows of eight.
constexpr const char* kCodeKeys = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Ж", two bytes, counts as
// one and the name limit is the same in each alphabet.
size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The UTF-8 characters of `s`, one a string.
std::vector<std::string> Characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    // Starting at one byte keeps the loop moving even when a stray continuation byte stands first.
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// The letters of the name keyboard in the app's language, upper or lower case.
std::string Letters(bool upper) {
  const std::string& lang = App::AppLanguage();
  if (lang == "ru") return upper ? "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ" : "абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  if (lang == "tr") return upper ? "ABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVYZ" : "abcçdefgğhıijklmnoöprsştuüvyz";
  return upper ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "abcdefghijklmnopqrstuvwxyz";
}
}  // namespace

OnlinePanel* OnlinePanel::Open(OnlineGamesServices& client, Page page) {
  Overlay* overlay = Overlay::Open(page == Page::Achievements ? "Achievements" : "Leaderboards");
  SceneObject* root = overlay->object();
  auto* self = root->AddComponent<OnlinePanel>();
  // Must be set before Show, whose Load and Fill read it. It is a plain pointer, so the client has
  // to outlive the panel.
  self->client_ = &client;
  overlay->onBack = [h = Handle<OnlinePanel>(self)] {
    if (h) h->Back();
  };
  // A tap beside a list closes it; the account's pages go back with their buttons.
  ImageView* backdrop = MakeBackdrop(root);
  backdrop->object()->AddComponent<Button>()->AddListener([h = Handle<OnlinePanel>(self)] {
    if (h && (h->page_ == Page::Achievements || h->page_ == Page::Leaderboards)) h->Close();
  });
  self->Show(page);
  return self;
}

void OnlinePanel::Close() {
  // Makes answers still under way outdated, so none of them draws into a closing panel.
  ++generation_;
  if (auto* overlay = object()->GetComponent<Overlay>()) overlay->Close();
}

// Goes one level up: from an entry page to the account, from the account to the list it was
// reached from (`list_`), and from a list out of the overlay.
void OnlinePanel::Back() {
  switch (page_) {
    case Page::Achievements:
    case Page::Leaderboards:
      Close();
      break;
    case Page::Account:
      Show(list_);
      break;
    case Page::EnterName:
    case Page::EnterCode:
      Show(Page::Account);
      break;
  }
}

// Clears the message, so a caller that wants one on the new page sets it after this call. `name_`
// is kept, since it belongs to the account and not to the page.
void OnlinePanel::Show(Page page) {
  if (page == Page::Achievements || page == Page::Leaderboards) list_ = page;
  page_ = page;
  ++generation_;
  rows_.clear();
  message_.clear();
  typed_.clear();
  code_.clear();
  upper_ = true;
  // Has to come before Build, which ends in Fill and draws `typed_`.
  if (page == Page::EnterName) typed_ = name_;
  Build();
  Load();
}

Button* OnlinePanel::button(const std::string& name) const {
  SceneObject* panel = panel_.get();
  if (!panel) return nullptr;
  for (Button* b : panel->GetComponentsInChildren<Button>(false))
    if (b->object()->name == name) return b;
  return nullptr;
}

void OnlinePanel::Load() {
  // A sign-in kept on the device is enough to ask, even when this run has no session yet.
  if (!client_->IsSignedIn() && !client_->state().signedIn) {
    message_ = Text(OnlineText::NotSignedIn);
    Fill();
    return;
  }
  const int generation = generation_;
  Handle<OnlinePanel> self(this);
  // Gives the panel while the answer still matters, else null. If the request left at generation 3
  // and the player went back, the panel is at 4 and the answer is ignored. The callbacks touch
  // `this` after this check, never before.
  auto current = [self, generation]() -> OnlinePanel* {
    OnlinePanel* p = self.get();
    return p && p->generation_ == generation ? p : nullptr;
  };
  loading_ = page_ != Page::EnterCode;
  switch (page_) {
    case Page::Achievements:
      client_->LoadAchievements([this, current](bool ok, std::vector<AchievementState> list) {
        OnlinePanel* p = current();
        if (!p) return;
        loading_ = false;
        if (!ok) {
          message_ = Text(OnlineText::Unreachable);
        } else {
          // Cuts the fraction off, so 99.9 reads "99 %" and not as finished.
          auto state = [](double progress) {
            if (progress >= 100) return Text(OnlineText::Unlocked);
            if (progress <= 0) return Text(OnlineText::Locked);
            return std::to_string(int(progress)) + " %";
          };
          // Counts the unnamed ones alone, in the order of the client's list, so they read 1, 2, 3
          // wherever they stand among the named.
          int unnamed = 0;
          // In the order the game named them, then those it never named.
          for (const auto& [id, name] : client_->achievementNames())
            for (const AchievementState& a : list)
              if (a.id == id) {
                std::string shown = local::InAppLanguage(name);
                rows_.push_back((shown.empty() ? id : shown) + "\t" + state(a.progress));
              }
          for (const AchievementState& a : list) {
            bool named = false;
            for (const auto& entry : client_->achievementNames()) named = named || entry.first == a.id;
            if (!named)
              rows_.push_back(Text(OnlineText::AchievementNumber, std::to_string(++unnamed)) + "\t" +
                              state(a.progress));
          }
          if (rows_.empty()) message_ = Text(OnlineText::NoAchievements);
        }
        Fill();
      });
      break;
    case Page::Leaderboards: {
      auto ids = client_->leaderboardIds();
      if (ids.empty()) {
        loading_ = false;
        message_ = Text(OnlineText::NoScores);
        break;
      }
      // The first board the game named: the game has one.
      const std::string id = ids.front();
      client_->LoadBoard(id, [this, current, id](bool ok, std::vector<games_services::ScoreEntry> scores) {
        OnlinePanel* p = current();
        if (!p) return;
        loading_ = false;
        if (!ok) {
          message_ = Text(OnlineText::Unreachable);
        } else {
          std::string title = client_->LeaderboardTitle(id);
          // Has no tab, so Fill gives it the full width. A row below it looks like "  3.  Ann", a
          // tab, then "1200".
          if (!title.empty() && !scores.empty()) rows_.push_back(title);
          for (const auto& s : scores)
            rows_.push_back("  " + std::to_string(s.rank) + ".  " + s.playerName +
                            (s.isThisPlayer ? " (" + Text(OnlineText::You) + ")" : "") + "\t" +
                            std::to_string(s.score));
          if (scores.empty()) message_ = Text(OnlineText::NoScores);
        }
        Fill();
      });
      break;
    }
    case Page::Account:
    case Page::EnterName:
      client_->LoadAccount([this, current](bool ok, std::string name, std::string) {
        OnlinePanel* p = current();
        if (!p) return;
        loading_ = false;
        if (!ok && name.empty()) message_ = Text(OnlineText::Unreachable);
        // Compared before `name_` changes: if the field still holds the old name, the loaded one
        // replaces it, but a name the player has begun to edit stays.
        const bool untouched = typed_ == name_;
        name_ = name;
        if (page_ == Page::EnterName && untouched) typed_ = name_;
        Fill();
      });
      break;
    case Page::EnterCode:
      break;
  }
  // Shows the loading text, or the message set above; the callbacks call Fill again when they run.
  Fill();
}

// The order is the order on the grid. "Case", "Space" and "Erase" are longer than one character,
// so Type cannot take them for a letter.
std::vector<std::string> OnlinePanel::Keys() const {
  std::vector<std::string> keys = Characters(page_ == Page::EnterCode ? kCodeKeys : Letters(upper_));
  if (page_ == Page::EnterName) {
    for (char d = '0'; d <= '9'; ++d) keys.push_back(std::string(1, d));
    keys.push_back("Case");
    keys.push_back("Space");
  }
  keys.push_back("Erase");
  return keys;
}

void OnlinePanel::Type(const std::string& key) {
  if (key == "Erase") {
    // Takes off a whole character, since cutting one byte from "ё" would leave broken UTF-8.
    auto chars = Characters(typed_);
    if (!chars.empty()) chars.pop_back();
    typed_.clear();
    for (const auto& c : chars) typed_ += c;
  } else if (key == "Case") {
    upper_ = !upper_;
    // The keys need new labels. This takes down the pressed key too, so `key` is not read
    // afterwards.
    Build();
  } else if (page_ == Page::EnterCode) {
    // Shown as the other device shows it: XXXX-XXXX.
    std::string plain;
    for (char c : typed_)
      if (c != '-') plain += c;
    // With eight characters in place, further keys change nothing.
    if (plain.size() < 8) plain += key;
    // The dash is set anew at each key: "ABCD" stays as it is, and E makes it "ABCD-E".
    typed_ = plain.size() > 4 ? plain.substr(0, 4) + "-" + plain.substr(4) : plain;
  } else if (CodePoints(typed_) < kMaxNameLength) {
    std::string c = key == "Space" ? " " : key;
    // Drops a space at the start or after another space. One at the end is allowed, as a word may
    // follow, and Submit cuts it.
    if (!(c == " " && (typed_.empty() || typed_.back() == ' '))) typed_ += c;
  }
  message_.clear();
  Fill();
}

void OnlinePanel::Submit() {
  const int generation = generation_;
  Handle<OnlinePanel> self(this);
  auto current = [self, generation]() -> OnlinePanel* {
    OnlinePanel* p = self.get();
    return p && p->generation_ == generation ? p : nullptr;
  };
  if (page_ == Page::EnterName) {
    std::string name = typed_;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) {
      message_ = Text(OnlineText::InvalidName);
      Fill();
      return;
    }
    loading_ = true;
    Fill();
    client_->SetDisplayName(name, [this, current](bool ok, std::string shown, std::string error) {
      if (!current()) return;
      loading_ = false;
      if (ok) {
        name_ = shown;
        // Show moves `generation_` on and clears the message, so the check comes before it and the
        // message after. The loading text covers the message until the account has loaded.
        Show(Page::Account);
        message_ = Text(OnlineText::NameSaved);
      } else {
        // Any other error, the empty one of an unreachable server included, asks the player to try
        // later.
        message_ = Text(error == "invalid_name" || error == "bad_request" ? OnlineText::InvalidName
                                                                           : OnlineText::TryLater);
      }
      Fill();
    });
  } else if (page_ == Page::EnterCode) {
    // Eight characters and the dash; the code is sent with its dash.
    if (typed_.size() != 9) {
      message_ = Text(OnlineText::InvalidCode);
      Fill();
      return;
    }
    loading_ = true;
    Fill();
    client_->JoinWithCode(typed_, [this, current](bool ok, std::string error) {
      if (!current()) return;
      loading_ = false;
      if (ok) {
        Show(Page::Account);
        message_ = Text(OnlineText::Joined);
      } else {
        message_ = Text(error == "invalid_code" ? OnlineText::InvalidCode : OnlineText::TryLater);
      }
      Fill();
    });
  }
}

// Rebuilds the whole panel from the fields, so anything that must survive a change of page or case
// belongs in them. Positions count from the centre, with y upwards.
void OnlinePanel::Build() {
  if (SceneObject* old = panel_.get()) DestroyNow(old);
  SceneObject* root = object();
  const bool list = page_ == Page::Achievements || page_ == Page::Leaderboards;
  const bool entry = page_ == Page::EnterName || page_ == Page::EnterCode;
  // `kBand` here is a height and hides the widgets' colour of the same name, which is why that one
  // is written out in full below.
  constexpr float kBand = 190, kGap = 24, kButtons = 120;
  // Rounded up to rows of eight: the English name page has 26 letters, 10 digits and 3 special
  // keys, 39 in all, so five rows.
  const size_t keyRows = entry ? (Keys().size() + 7) / 8 : 0;
  // A list takes 70 + 24 + 74 * 16 = 1278, which makes the panel 1684 high. The parts of an entry
  // page are hint, field, gap, keys and 90 for the message.
  const float body = list ? 70 + kGap + kRowHeight * kMaxRows : entry ? 120 + 110 + kGap + 100 * float(keyRows) + 90
                                                                     : 700;
  const float height = kBand + kGap + body + kGap + kButtons + 2 * kGap;
  const float top = height / 2;
  ImageView* panel = MakeBox(root, "Panel", kPanel, {kWidth, height});
  panel->shadow = true;
  panel->cornerRadius = 48;
  panel_ = panel->object();
  ImageView* band = MakeBox(panel->object(), "Band", kAccent, {kWidth, kBand}, {0, top - kBand / 2});
  band->cornerRadius = 48;
  band->raycastTarget = false;
  const OnlineText title = page_ == Page::Achievements   ? OnlineText::Achievements
                           : page_ == Page::Leaderboards ? OnlineText::Leaderboards
                                                         : OnlineText::Account;
  MakeText(band->object(), "Title", Text(title), 76, kTextLight, {820, 150}, {}, FontWeight::Bold);
  float y = top - kBand - kGap;
  // Fill draws in here and reads the height back from it, so both work out positions from the same
  // top.
  list_object_ = MakeRect(panel->object(), "Body", {820, body}, {0, y - body / 2});
  SceneObject* content = list_object_.get();
  if (entry) {
    MakeText(content, "Hint", Text(page_ == Page::EnterName ? OnlineText::NameEntryHint : OnlineText::CodeEntryHint),
             40, kText, {820, 110}, {0, body / 2 - 55});
    ImageView* field = MakeBox(content, "Field", local::widgets::kBand, {820, 110}, {0, body / 2 - 120 - 55});
    field->raycastTarget = false;
    field_ = field->object();
    const std::vector<std::string> keys = Keys();
    const float keysTop = body / 2 - 120 - 110 - kGap;
    for (size_t i = 0; i < keys.size(); ++i) {
      // Eight columns from -385 to 385; the ninth key starts the second row.
      const float x = -385 + 110 * float(i % 8), ky = keysTop - 50 - 100 * float(i / 8);
      const std::string& key = keys[i];
      // The case key shows the case it would switch to.
      const std::string shown = key == "Erase" ? "←" : key == "Case" ? (upper_ ? "abc" : "ABC")
                                : key == "Space" ? "␣" : key;
      MakeButton(content, "Key:" + key, shown, {100, 88}, {x, ky}, [h = Handle<OnlinePanel>(this), key] {
        if (h) h->Type(key);
      });
    }
  }
  // The buttons at the foot.
  const float foot = -top + kGap + kButtons / 2;
  auto add = [&](const char* name, OnlineText text, float x, float w, auto fn) {
    MakeButton(panel->object(), name, Text(text), {w, 100}, {x, foot}, [h = Handle<OnlinePanel>(this), fn] {
      if (h) fn(*h);
    });
  };
  if (list) {
    add("Account", OnlineText::Account, -220, 400, [](OnlinePanel& p) { p.Show(Page::Account); });
    add("Close", OnlineText::Close, 220, 400, [](OnlinePanel& p) { p.Close(); });
  } else if (entry) {
    add("Back", OnlineText::Back, -220, 400, [](OnlinePanel& p) { p.Back(); });
    add("Ok", OnlineText::Ok, 220, 400, [](OnlinePanel& p) { p.Submit(); });
  } else {
    add("Back", OnlineText::Back, 0, 400, [](OnlinePanel& p) { p.Back(); });
    // The account's own buttons, under its name and the code.
    const float by = body / 2;
    // These buttons sit in gaps between the texts Fill places. Measured down from the body's top,
    // the name ends at 160, this button covers 165 to 265, the link title 290 to 360, the code
    // buttons 375 to 475, and the code starts at 490. Move either side and the other has to
    // follow.
    MakeButton(content, "ChangeName", Text(OnlineText::ChangeName), {600, 100}, {0, by - 215},
               [h = Handle<OnlinePanel>(this)] {
                 if (h) h->Show(Page::EnterName);
               });
    MakeButton(content, "ShowCode", Text(OnlineText::ShowCode), {390, 100}, {-205, by - 425},
               [h = Handle<OnlinePanel>(this)] {
                 if (!h) return;
                 OnlinePanel* p = h.get();
                 const int generation = p->generation_;
                 p->loading_ = true;
                 p->Fill();
                 p->client_->MakeLinkCode([h, generation](bool ok, LinkCode code, std::string) {
                   OnlinePanel* q = h.get();
                   if (!q || q->generation_ != generation) return;
                   q->loading_ = false;
                   // A failure also takes away a code shown earlier.
                   q->code_ = ok ? code.code : "";
                   q->message_ = ok ? Text(OnlineText::CodeHint, code.code) : Text(OnlineText::TryLater);
                   q->Fill();
                 });
               });
    MakeButton(content, "EnterCode", Text(OnlineText::EnterCode), {390, 100}, {205, by - 425},
               [h = Handle<OnlinePanel>(this)] {
                 if (h) h->Show(Page::EnterCode);
               });
  }
  Fill();
}

// Can be called at any time after Build and as often as needed. It removes children by the prefix
// "Shown", so whatever it adds to `content` must carry that prefix or it would pile up, and
// Build's pieces must not.
void OnlinePanel::Fill() {
  SceneObject* content = list_object_.get();
  if (!content) return;
  // What Fill made last time goes; the page's own pieces stay.
  for (size_t i = content->childCount(); i-- > 0;)
    if (content->child(i)->name.rfind("Shown", 0) == 0) DestroyNow(content->child(i));
  const float height = content->GetComponent<Rect>()->sizeDelta.y;
  const float top = height / 2;
  const std::string loading = loading_ ? Text(OnlineText::Loading) : "";
  switch (page_) {
    case Page::Achievements:
    case Page::Leaderboards: {
      // Until an account page has loaded the name, the one kept on the device stands in.
      const std::string who = name_.empty() ? client_->state().displayName : name_;
      MakeText(content, "ShownAccount", who.empty() ? "" : Text(OnlineText::SignedInAs, who), 44, kText, {820, 70},
               {0, top - 35});
      const float rowsTop = top - 70 - 24 - kRowHeight / 2;
      // Loading hides the message, and either one takes the place of the rows.
      if (!loading.empty() || !message_.empty()) {
        MakeText(content, "ShownMessage", loading.empty() ? message_ : loading, 44, kText, {800, 300},
                 {0, rowsTop - 110});
        break;
      }
      for (size_t i = 0; i < rows_.size() && i < size_t(kMaxRows); ++i) {
        const float y = rowsTop - kRowHeight * float(i);
        if (i % 2 == 0) MakeBox(content, "ShownStripe", local::widgets::kBand, {820, kRowHeight}, {0, y})->raycastTarget = false;
        const std::string& text = rows_[i];
        // With a tab the left column spans -400 to 160 and the right one 180 to 400; without it
        // the text has 780 to itself.
        const size_t tab = text.find('\t');
        const bool split = tab != std::string::npos;
        // Names are plain text: a label draws what it holds, never markup.
        Label* left = MakeText(content, "ShownRow", text.substr(0, tab), 42, kText,
                               {split ? 560.f : 780.f, kRowHeight}, {split ? -120.f : 0.f, y});
        left->align = TextAlign::Left;
        left->wrap = false;
        if (split) {
          Label* right = MakeText(content, "ShownState", text.substr(tab + 1), 42, kText, {220, kRowHeight}, {290, y});
          right->align = TextAlign::Right;
          right->wrap = false;
        }
      }
      break;
    }
    case Page::Account: {
      MakeText(content, "ShownNameTitle", Text(OnlineText::YourName), 40, kText, {820, 70}, {0, top - 35});
      Label* name = MakeText(content, "ShownName", name_.empty() ? client_->state().displayName : name_, 56, kText,
                             {820, 90}, {0, top - 70 - 45}, FontWeight::Bold);
      name->wrap = false;
      MakeText(content, "ShownLinkTitle", Text(OnlineText::LinkDevice), 40, kText, {820, 70}, {0, top - 325});
      if (!code_.empty())
        MakeText(content, "ShownCode", code_, 84, kAccent, {820, 110}, {0, top - 545}, FontWeight::Bold);
      MakeText(content, "ShownMessage", loading.empty() ? message_ : loading, 38, kText, {820, 120}, {0, top - 650});
      break;
    }
    case Page::EnterName:
    case Page::EnterCode: {
      if (SceneObject* field = field_.get()) {
        // The typed text hangs below the field, where the sweep above does not reach. Everything
        // in the field comes from here, so all of it goes.
        for (size_t i = field->childCount(); i-- > 0;) DestroyNow(field->child(i));
        Label* typed = MakeText(field, "ShownTyped", typed_, 56, kText, {800, 100}, {}, FontWeight::Bold);
        typed->wrap = false;
      }
      // Lies in the 90 that Build keeps free below the keys.
      MakeText(content, "ShownMessage", loading.empty() ? message_ : loading, 38, kText, {820, 80},
               {0, -top + 45});
      break;
    }
  }
}

}  // namespace wz::online

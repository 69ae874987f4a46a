#pragma once
// The online client's own screens, over the game until the player closes
// them: the achievements with this account's progress, the leaderboards
// with the best and the rows around the player, and the account, reached
// from both: the display name (changed on an on-screen keyboard in the
// app's language, 1 to 24 characters, always shown as plain text) and the
// code that links a device (shown here to be entered on the other device,
// or entered here to join the other device's account). Escape goes back a
// screen, and closes from the lists; a tap beside a list closes it.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace wz::online {

class OnlineGamesServices;

class OnlinePanel : public ComponentBase<OnlinePanel> {
 public:
  enum class Page { Achievements, Leaderboards, Account, EnterName, EnterCode };
  // The most characters a display name may have.
  static constexpr size_t kMaxNameLength = 24;

  static OnlinePanel* Open(OnlineGamesServices& client, Page page);
  void Show(Page page);
  void Close();
  void Back();

  Page page() const { return page_; }
  // The list's rows ("left\tright") and the message shown instead or below.
  const std::vector<std::string>& rows() const { return rows_; }
  const std::string& message() const { return message_; }
  // The account page: the name and the code shown; the entry pages: what is typed.
  const std::string& displayName() const { return name_; }
  const std::string& code() const { return code_; }
  const std::string& typed() const { return typed_; }
  // A button of the page by its name ("Account", "ChangeName", "ShowCode",
  // "EnterCode", "Back", "Close", "Ok", "Key:A", "Key:Space", "Key:Erase",
  // "Key:Case"), or null.
  Button* button(const std::string& name) const;

 private:
  void Build();
  void Fill();
  void Load();
  void Type(const std::string& key);
  void Submit();
  std::vector<std::string> Keys() const;

  OnlineGamesServices* client_ = nullptr;
  Page page_ = Page::Achievements, list_ = Page::Achievements;
  int generation_ = 0;  // answers for a page since left are dropped
  std::vector<std::string> rows_;
  std::string message_, name_, code_, typed_;
  bool loading_ = false, upper_ = true;
  Handle<SceneObject> panel_, list_object_, field_;
};

}  // namespace wz::online

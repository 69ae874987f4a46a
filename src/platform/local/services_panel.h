#pragma once
// The games services' own screens on the desktop: a panel over the game that
// lists the unlocked achievements or the leaderboards of the cloud folder.
// A tap anywhere or Escape closes it.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace wz::local {

class ServicesPanel : public ComponentBase<ServicesPanel> {
 public:
  static ServicesPanel* Open(bool achievements, const std::string& account);
  // Fills the list (it says it is loading until then); a row "left\tright"
  // shows its two parts at the two sides.
  void ShowRows(const std::vector<std::string>& rows);
  void ShowMessage(const std::string& text);
  void Close();
  const std::vector<std::string>& rows() const { return rows_; }
  const std::string& message() const { return message_; }
  bool achievements() const { return achievements_; }

 private:
  void Fill();

  bool achievements_ = true;
  std::vector<std::string> rows_;
  std::string message_;
  Handle<SceneObject> list_;
};

}  // namespace wz::local

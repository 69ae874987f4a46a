#pragma once
// The advert on screen: a placeholder card over the whole window, plainly
// marked as an advert. Its close button appears after a few seconds of real
// time; headless runs close it by themselves. A rewarded video shows how far
// it has played.
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace wz::local {

class LocalAdNetwork;

class AdvertOverlay : public ComponentBase<AdvertOverlay> {
 public:
  // Opens the overlay for an advert of `type` (interstitial or rewarded video).
  static AdvertOverlay* Open(LocalAdNetwork& network, int type, double closeButtonSeconds,
                             double videoSeconds, double autoCloseSeconds);

  int type() const { return type_; }
  double shownSeconds() const { return shown_; }
  bool closeButtonShown() const;
  // As the player's tap on the close button (only once it is shown).
  void CloseByPlayer();
  Button* closeButton() const { return close_.get(); }
  Button* card() const { return card_.get(); }

  void OnUpdate() override;

 private:
  void Close();
  void Refresh();

  LocalAdNetwork* network_ = nullptr;
  int type_ = 0;
  double closeButtonSeconds_ = 0, videoSeconds_ = 0, autoCloseSeconds_ = -1;
  double shown_ = 0;
  bool finished_ = false, closed_ = false;
  Handle<Button> close_, card_;
  Handle<Label> countdown_;
  Handle<ImageView> progress_;
  float progressWidth_ = 0;
};

}  // namespace wz::local

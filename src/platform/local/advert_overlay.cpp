/*
 * Builds an advert card from widgets on a new overlay and runs it by a clock of unscaled frame
 * time. Each update adds to that clock, tells the network once when a rewarded video has played
 * through, then redraws the countdown and bar. The back action, the close button and the automatic
 * close all end in one private step, which reports the outcome to the network before closing the
 * overlay.
 */
#include "platform/local/advert_overlay.h"

#include <cmath>

#include "platform/ads.h"
#include "platform/local/local_ad_network.h"
#include "platform/local/overlay_widgets.h"
#include "platform/local/stand_in_texts.h"
#include "platform/overlay.h"

namespace wz::local {

using namespace widgets;

AdvertOverlay* AdvertOverlay::Open(LocalAdNetwork& network, int type, double closeButtonSeconds,
                                   double videoSeconds, double autoCloseSeconds) {
  const bool rewarded = type == ads::REWARDED_VIDEO;
  Overlay* overlay = Overlay::Open("Advert");
  SceneObject* root = overlay->object();
  auto* self = root->AddComponent<AdvertOverlay>();
  self->network_ = &network;
  self->type_ = type;
  self->closeButtonSeconds_ = closeButtonSeconds;
  self->videoSeconds_ = videoSeconds;
  self->autoCloseSeconds_ = autoCloseSeconds;
  // Back obeys the same wait as the close button. The handle turns the call into nothing once the
  // component is gone.
  overlay->onBack = [h = Handle<AdvertOverlay>(self)] {
    if (h) h->CloseByPlayer();
  };

  MakeBackdrop(root);
  ImageView* panel = MakeBox(root, "Card", kPanel, {900, 1320});
  panel->shadow = true;
  panel->cornerRadius = 48;
  SceneObject* card = panel->object();
  // A tap on the card is a click on the advert.
  auto* cardButton = card->AddComponent<Button>();
  cardButton->AddListener([h = Handle<AdvertOverlay>(self)] {
    if (h && h->network_) h->network_->AdvertClicked(h->type_);
  });
  self->card_ = cardButton;

  ImageView* band = MakeBox(card, "Band", kAccent, {900, 200}, {0, 560});
  band->cornerRadius = 48;
  MakeText(band->object(), "Title", Text(StandInText::Advert), 88, kTextLight, {800, 160}, {}, FontWeight::Bold);
  MakeText(card, "Kind", Text(rewarded ? StandInText::RewardedVideo : StandInText::InterstitialAdvert), 64, kText,
           {800, 100}, {0, 330}, FontWeight::Bold);
  MakeText(card, "Note", Text(StandInText::AdvertNote), 44, kText, {780, 240}, {0, 140});
  self->countdown_ = MakeText(card, "Countdown", "", 48, kText, {780, 80}, {0, -120});
  if (rewarded) {
    MakeBox(card, "Track", kTrack, {700, 36}, {0, -230});
    self->progressWidth_ = 700;
    ImageView* bar = MakeBox(card, "Progress", kAccent, {0, 36}, {-350, -230});
    // Pivoted on its left edge, the bar starts at -350, the left end of the 700 wide track, and
    // grows only to the right.
    bar->object()->GetComponent<Rect>()->Pivot({0, 0.5f});
    self->progress_ = bar;
  }
  Button* close =
      MakeButton(card, "Close", Text(StandInText::Close), {420, 150}, {0, -500}, [h = Handle<AdvertOverlay>(self)] {
        if (h) h->CloseByPlayer();
      });
  close->object()->SetActive(false);
  self->close_ = close;
  self->Refresh();
  return self;
}

// The 1e-9 absorbs rounding in the summed frame times: ten steps of 0.1 add up to just under 1 and
// still count as 1.
bool AdvertOverlay::closeButtonShown() const { return shown_ + 1e-9 >= closeButtonSeconds_; }

void AdvertOverlay::CloseByPlayer() {
  if (closeButtonShown()) Close();
}

void AdvertOverlay::OnUpdate() {
  if (closed_) return;
  shown_ += Time::unscaledDeltaTime();
  // Checked before the automatic close, so a video ending in that same frame is still reported as
  // finished.
  if (type_ == ads::REWARDED_VIDEO && !finished_ && shown_ + 1e-9 >= videoSeconds_) {
    finished_ = true;
    network_->AdvertFinished(type_);
  }
  Refresh();
  // A negative limit leaves the closing to the player.
  if (autoCloseSeconds_ >= 0 && shown_ + 1e-9 >= autoCloseSeconds_) Close();
}

void AdvertOverlay::Refresh() {
  const bool canClose = closeButtonShown();
  if (Button* b = close_.get(); b && b->object()->activeSelf() != canClose) b->object()->SetActive(canClose);
  if (Label* l = countdown_.get()) {
    // Rounded up: 3.8 seconds left shows 4, and the number stays at 1 or more until the button
    // appears.
    int left = int(std::ceil(closeButtonSeconds_ - shown_ - 1e-9));
    l->text = canClose ? Text(StandInText::CanCloseAdvert) : Text(StandInText::CloseIn, std::to_string(left));
  }
  if (ImageView* bar = progress_.get()) {
    // A video without length counts as fully played, which also avoids dividing by zero.
    float done = videoSeconds_ <= 0 ? 1.f : float(std::min(1.0, shown_ / videoSeconds_));
    bar->object()->GetComponent<Rect>()->sizeDelta.x = progressWidth_ * done;
  }
}

void AdvertOverlay::Close() {
  if (closed_) return;
  // Set before the network is told, so a call back into here does nothing.
  closed_ = true;
  if (network_) network_->AdvertClosed(type_, finished_);
  if (auto* overlay = object()->GetComponent<Overlay>()) overlay->Close();
}

}  // namespace wz::local

#pragma once
// The game with chosen stand-ins for the advertising network, the store and
// the host, read back through their recordings: the requests the network
// got, the toasts shown, the adverts on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/event_names.h"
#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "persistence/player_stats_storage.h"
#include "platform/event_bus.h"
#include "platform/input.h"
#include "platform/local/advert_overlay.h"
#include "platform/local/local_ad_network.h"
#include "platform/local/local_store.h"
#include "platform/local/stand_ins.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

namespace test {

class MonetisationFixture : public GameFixture {
 protected:
  // A game (English texts) whose stand-ins read `standIns`, on a fresh data
  // folder unless `keepData`; its toasts are written down from here on
  // (every engine starts a new bus).
  void StartWith(const std::string& standIns, GameOptions options = {}, bool keepData = false) {
    options.standIns = standIns;
    if (keepData)
      StartApp(options);
    else
      StartFreshApp(options);
    LiteLocalization::SetLang(Lang::EN);
    toasts.clear();
    wz::EventBus::Listen(EventNames::SHOW_TOAST, {this, "toasts"},
                         [this] { toasts.push_back(wz::EventBus::ReadText(EventNames::SHOW_TOAST)); });
  }

  wz::local::LocalAdNetwork& network() { return wz::local::Current().ads(); }
  wz::local::LocalStore& store() { return wz::local::Current().store(); }
  // The requests of one kind the network got ("Load(3)", "Show(128)").
  int Calls(const std::string& call) {
    auto all = network().calls();
    return int(std::count(all.begin(), all.end(), call));
  }
  wz::local::AdvertOverlay* Advert() { return network().advertOnScreen(); }
  // Toasts with a text (the empty one that arms the strip left out).
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const std::string& t : toasts)
      if (!t.empty()) out.push_back(t);
    return out;
  }
  int Money() { return manager()->playerStats->data.money; }

  // Frames until `done`, for what comes over a real connection and so takes
  // real time: false when `limit` of real time ran out first (a guard
  // against a hang, not a timeline).
  bool FramesUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Advance(1.f / 60);
    }
    return true;
  }
  // Frames until the advert on screen has closed by itself (headless) and
  // what its events handed to the main thread has run.
  bool UntilTheAdvertHasGone(float limit = 10) {
    bool gone = AdvanceUntil([this] { return Advert() == nullptr; }, limit);
    Advance(2.f / 60);
    return gone;
  }

  std::vector<std::string> toasts;
};

}  // namespace test

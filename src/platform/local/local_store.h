#pragma once
// The desktop store and host (see store.h). A purchase is answered after
// "store.answerSeconds" on the engine's real clock with "store.purchase"
// ("success" or "fail"); the host shows the shop button when
// "host.showShopButton" is set, offers "host.currencyPictureUrl", and answers a
// shortcut request with "host.shortcut". Every request is recorded.
#include <functional>
#include <string>
#include <vector>

#include "platform/stand_in_settings.h"
#include "platform/store.h"

namespace wz::local {

class LocalStore final : public store::Service, public host::Service {
 public:
  LocalStore(StandInSettings::Store store, StandInSettings::Host host)
      : store_(store), host_(std::move(host)) {}

  void SetPurchaseHandlers(std::function<void(const std::string&)> onSuccess,
                           std::function<void(const std::string&)> onFailed) override;
  void Purchase(const std::string& id) override;
  bool ShowsShopButton() const override { return host_.showShopButton; }
  std::string CurrencyPictureUrl() const override { return host_.currencyPictureUrl; }
  void SetRewardHandler(std::function<void(int)> onRewarded) override { onRewarded_ = std::move(onRewarded); }
  void GrantReward(int id) override;
  void SetShortcutHandlers(std::function<void()> onSuccess, std::function<void()> onFail) override;
  void InstallShortcut() override;

  // Main thread, every frame: purchases that are due are answered.
  void Tick(double now);

  StandInSettings::Store& storeSettings() { return store_; }
  StandInSettings::Host& hostSettings() { return host_; }
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  struct Pending {
    std::string id;
    bool success;
    double due;
  };
  StandInSettings::Store store_;
  StandInSettings::Host host_;
  std::function<void(const std::string&)> onPurchased_, onPurchaseFailed_;
  std::function<void(int)> onRewarded_;
  std::function<void()> onShortcut_, onShortcutFailed_;
  std::vector<Pending> pending_;
  std::vector<std::string> calls_;
};

}  // namespace wz::local

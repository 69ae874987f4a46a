#pragma once
// The store and the host. The store sells the game's purchases by id; the
// host is what a game is embedded in (a web games platform, a launcher): it
// may show the game's shop button, grant rewards of its own, and install a
// shortcut to the game (not to be mixed up with the platform's Host, host.h,
// which gives the engine its window and services, these among them). Every
// answer comes on the main thread in a later frame. The functions below go to
// the running engine's clients (store::Service, host::Service). On the
// desktop both are stand-ins (the stand-in settings' "store" and "host"
// sections).
#include <functional>
#include <string>

namespace wz::store {

// Who hears the answers to purchases; each answer names the purchase id.
void SetPurchaseHandlers(std::function<void(const std::string& id)> onSuccess,
                         std::function<void(const std::string& id)> onFailed);
// Starts the purchase of `id`; one of the handlers runs when it ends.
void Purchase(const std::string& id);

// What a platform host gives for the store: the requests above, one for one.
class Service {
 public:
  virtual ~Service() = default;
  virtual void SetPurchaseHandlers(std::function<void(const std::string& id)> onSuccess,
                                   std::function<void(const std::string& id)> onFailed) = 0;
  virtual void Purchase(const std::string& id) = 0;
};

}  // namespace wz::store

namespace wz::host {

// The host shows the game's shop button (asked when a scene starts).
bool ShowsShopButton();
// The address of the picture of the host's currency; empty when it has none.
std::string CurrencyPictureUrl();
// Who hears the rewards the host grants, by reward id.
void SetRewardHandler(std::function<void(int id)> onRewarded);
// The host grants reward `id` (a host integration, or a tester).
void GrantReward(int id);
// Who hears the answer to a shortcut request.
void SetShortcutHandlers(std::function<void()> onSuccess, std::function<void()> onFail);
// Asks the host to install a shortcut to the game.
void InstallShortcut();

// What a platform host gives for the embedding host: the requests above, one
// for one.
class Service {
 public:
  virtual ~Service() = default;
  virtual bool ShowsShopButton() const = 0;
  virtual std::string CurrencyPictureUrl() const = 0;
  virtual void SetRewardHandler(std::function<void(int id)> onRewarded) = 0;
  virtual void GrantReward(int id) = 0;
  virtual void SetShortcutHandlers(std::function<void()> onSuccess, std::function<void()> onFail) = 0;
  virtual void InstallShortcut() = 0;
};

}  // namespace wz::host

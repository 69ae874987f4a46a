/*
 * Stands in for a store and its host: each request is recorded, its outcome is read from the
 * settings, and the answer goes out through Engine::Post. A purchase first waits in pending_ until
 * Tick finds it due, while rewards and shortcuts are posted at once. Handlers are looked up when
 * the posted task runs, so one set after the request still hears the answer.
 */
#include "platform/local/local_store.h"

#include "platform/engine.h"
#include "platform/log.h"

namespace wz::local {

void LocalStore::SetPurchaseHandlers(std::function<void(const std::string&)> onSuccess,
                                     std::function<void(const std::string&)> onFailed) {
  onPurchased_ = std::move(onSuccess);
  onPurchaseFailed_ = std::move(onFailed);
}

void LocalStore::Purchase(const std::string& id) {
  calls_.push_back("Purchase(" + id + ")");
  const bool success = store_.purchase == Outcome::Success;
  log::Info("Local store: purchase of \"{}\" will {}", id, success ? "go through" : "fail");
  // The outcome is fixed here, so a later change of the settings leaves this purchase alone.
  // Tick's `now` must come from this same clock.
  pending_.push_back({id, success, Time::unscaledTimeExact() + store_.answerSeconds});
}

void LocalStore::Tick(double now) {
  if (pending_.empty()) return;
  std::vector<Pending> due;
  std::erase_if(pending_, [&](const Pending& p) {
    // The small margin forgives rounding: a purchase due at 2.0 is answered at 1.9999999999.
    if (now + 1e-9 < p.due) return false;
    due.push_back(p);
    return true;
  });
  for (Pending& p : due)
    Engine::Post([this, p] {
      auto& handler = p.success ? onPurchased_ : onPurchaseFailed_;
      if (handler)
        handler(p.id);
      else
        log::Warning("Local store: nobody hears the answer to the purchase of \"{}\"", p.id);
    });
}

void LocalStore::GrantReward(int id) {
  calls_.push_back("GrantReward(" + std::to_string(id) + ")");
  Engine::Post([this, id] {
    if (onRewarded_)
      onRewarded_(id);
    else
      log::Warning("Local host: nobody hears reward {}", id);
  });
}

void LocalStore::SetShortcutHandlers(std::function<void()> onSuccess, std::function<void()> onFail) {
  onShortcut_ = std::move(onSuccess);
  onShortcutFailed_ = std::move(onFail);
}

void LocalStore::InstallShortcut() {
  calls_.push_back("InstallShortcut()");
  const bool success = host_.shortcut == Outcome::Success;
  Engine::Post([this, success] {
    auto& handler = success ? onShortcut_ : onShortcutFailed_;
    if (handler) handler();
  });
}

}  // namespace wz::local

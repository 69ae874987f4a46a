#pragma once
// Handlers that can be added, removed by key and all removed, as buttons,
// sliders and toggles keep them. A handler may add or remove handlers, or
// destroy the control, while it runs: the call works on a copy of the list.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wz {

template <class... Args>
class Listeners {
 public:
  using Key = std::string;
  void AddListener(std::function<void(Args...)> fn, Key key = "") {
    if (fn) list_.emplace_back(std::move(key), std::move(fn));
  }
  void RemoveListener(const Key& key) {
    std::erase_if(list_, [&](const auto& l) { return l.first == key; });
  }
  void RemoveAllListeners() { list_.clear(); }
  size_t listenerCount() const { return list_.size(); }
  void Invoke(Args... args) const {
    auto snapshot = list_;
    for (auto& l : snapshot) l.second(args...);
  }

 private:
  std::vector<std::pair<Key, std::function<void(Args...)>>> list_;
};

}  // namespace wz

/*
 * Keeps one process-wide table of handlers by event name and calls them in the order they were
 * added. An emission with data stores the value under the event's name before any handler runs, so
 * handlers fetch it with ReadText or ReadInt. The value stays until another emission with data
 * replaces it or Reset clears it. Nothing here locks, so callers must not use the bus from two
 * threads at once.
 */
#include "platform/event_bus.h"

#include <algorithm>

namespace wz {
namespace {

struct Entry {
  EventBus::Key key;
  std::function<void()> handler;
  bool removed = false;
};

struct Bus {
  // Shared pointers keep an entry alive after StopListening erases it, while a snapshot in Emit
  // still holds it.
  std::unordered_map<std::string, std::vector<std::shared_ptr<Entry>>> lists;
  std::unordered_map<std::string, std::variant<std::monostate, std::string, int>> data;
};

Bus& B() {
  static Bus bus;
  return bus;
}

}  // namespace

void EventBus::Listen(const std::string& name, Key key, std::function<void()> handler) {
  B().lists[name].push_back(std::make_shared<Entry>(Entry{std::move(key), std::move(handler)}));
}

void EventBus::StopListening(const std::string& name, const Key& key) {
  auto it = B().lists.find(name);
  if (it == B().lists.end()) return;
  auto& list = it->second;
  // Removes the first registration of this handler, as a multicast delegate would.
  for (auto e = list.begin(); e != list.end(); ++e) {
    if ((*e)->key == key) {
      (*e)->removed = true;  // an emission in progress skips it from now on
      list.erase(e);
      return;
    }
  }
}

void EventBus::Emit(const std::string& name) {
  auto it = B().lists.find(name);
  if (it == B().lists.end() || it->second.empty()) return;
  // Handlers may add or remove listeners while we run: walk a snapshot.
  auto snapshot = it->second;
  for (auto& e : snapshot)
    if (!e->removed) e->handler();
}

void EventBus::Emit(const std::string& name, const std::string& data) {
  B().data[name] = data;
  Emit(name);
}

void EventBus::Emit(const std::string& name, int data) {
  B().data[name] = data;
  Emit(name);
}

std::string EventBus::ReadText(const std::string& name) {
  auto it = B().data.find(name);
  if (it == B().data.end()) return "";
  // Text and number share one slot per name, so after an emission with a number this reads as
  // empty.
  if (auto s = std::get_if<std::string>(&it->second)) return *s;
  return "";
}

int EventBus::ReadInt(const std::string& name) {
  auto it = B().data.find(name);
  if (it == B().data.end()) return 0;
  if (auto i = std::get_if<int>(&it->second)) return *i;
  return 0;
}

size_t EventBus::ListenerCount(const std::string& name) {
  auto it = B().lists.find(name);
  return it == B().lists.end() ? 0 : it->second.size();
}

void EventBus::Reset() {
  // Entries are not marked removed here, so an emission under way still runs the rest of its
  // snapshot.
  B().lists.clear();
  B().data.clear();
}

}  // namespace wz

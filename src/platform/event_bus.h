#pragma once
// String-keyed publish/subscribe shared by the whole app. Emission is
// synchronous in registration order; a handler may emit; removing a handler
// during an emission is safe (it is not called afterwards). Data travels by
// being stored under the event's name and read back by handlers.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace wz {

class EventBus {
 public:
  // Identity of a handler: the object and the operation, so that the same
  // pair can stop listening later.
  struct Key {
    const void* owner = nullptr;
    std::string op;
    bool operator==(const Key&) const = default;
  };

  static void Listen(const std::string& name, Key key, std::function<void()> handler);
  static void StopListening(const std::string& name, const Key& key);
  template <class T>
  static void Listen(const std::string& name, T* obj, void (T::*fn)()) {
    Listen(name, MakeKey(obj, fn), [obj, fn] { (obj->*fn)(); });
  }
  template <class T>
  static void StopListening(const std::string& name, T* obj, void (T::*fn)()) {
    StopListening(name, MakeKey(obj, fn));
  }

  static void Emit(const std::string& name);
  static void Emit(const std::string& name, const std::string& data);
  static void Emit(const std::string& name, const char* data) { Emit(name, std::string(data)); }
  static void Emit(const std::string& name, int data);
  static std::string ReadText(const std::string& name);
  static int ReadInt(const std::string& name);

  static size_t ListenerCount(const std::string& name);
  static void Reset();  // tests only: forget every list and all data

  template <class T, class F>
  static Key MakeKey(T* obj, F fn) {
    Key k{obj, std::string(sizeof(fn), '\0')};
    std::memcpy(k.op.data(), &fn, sizeof(fn));
    return k;
  }
};

}  // namespace wz

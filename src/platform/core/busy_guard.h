#pragma once
// The scene tree's guard (platform only): the walks under way, innermost
// last, and the removals that wait for them (see "Busy objects" in
// scene_object.h).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/scene_object.h"

namespace wz {

struct BusyGuard {
  enum class Busy : uint8_t { Activating, Deactivating, Destroying, RemovingComponent, Walking };
  struct BusyWalk {
    const SceneObject* obj;
    Busy kind;
  };
  std::vector<BusyWalk> busy;
  struct Deferred {
    Handle<SceneObject> obj;  // DestroyNow
    Handle<Component> component;  // RemoveComponent
  };
  std::vector<Deferred> deferred;
  bool runningDeferred = false;

  // The innermost walk of one of `kinds` that `o` is caught in: `o` is the
  // walk's object, below it (AtOrBelow), among its ancestors (AtOrAbove), or
  // either (Line).
  enum class Reach { AtOrBelow, AtOrAbove, Line };
  const BusyWalk* Caught(const SceneObject& o, Reach reach, std::initializer_list<Busy> kinds) const;
  const BusyWalk* Caught(const SceneObject& o, Reach reach) const;
  // Writes the refusal's error line.
  static void Refuse(const std::string& call, const BusyWalk& by);
  static void Refuse(const std::string& call, const std::string& why);
  // The removals that waited, once no walk is under way.
  void RunDeferred();
};

// Marks an object busy for as long as it lives; the last one to end runs the
// removals that waited.
class BusyScope {
 public:
  BusyScope(const SceneObject& o, BusyGuard::Busy kind);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  BusyGuard* guard_;
};

}  // namespace wz

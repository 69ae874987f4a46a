#pragma once
// The engine's scene tree (platform only): the registered scene builders, the
// active scene and the roots kept across loads, and the work queued for the
// end of the frame.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene.h"

namespace wz {

struct SceneTree {
  struct Registered {
    int index;
    SceneBuilder builder;
  };
  std::unordered_map<std::string, Registered> builders;
  std::unique_ptr<Scene> active;
  // Holds the roots that survive scene loads.
  std::unique_ptr<Scene> kept = std::make_unique<Scene>("KeptAcrossScenes", -1);
  std::string pendingLoad;

  std::vector<Handle<SceneObject>> destroyQueue;
  struct TimedDestroy {
    double at;  // game time
    Handle<SceneObject> obj;
  };
  std::vector<TimedDestroy> timedDestroy;
  std::vector<Handle<Component>> startQueue;

  // While a scene builder or a clone runs, new objects stay dormant and are
  // activated together afterwards, so their components see a complete tree.
  int dormantDepth = 0;
};

}  // namespace wz

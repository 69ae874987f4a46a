#pragma once
// Engine state shared by the scene tree and the frame loop (platform only).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"

namespace wz {

class SdlWindow;

struct Engine::Impl {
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

  double time = 0, unscaledTime = 0, fixedTime = 0;
  float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
  double accumulator = 0;
  int64_t frameCount = 0;

  std::unique_ptr<SdlWindow> window;
  // The interface's pointer captures and drags (ui_routing.cpp), per engine.
  std::shared_ptr<void> pointerRouting;

  // Scene tree helpers.
  void Activate(SceneObject& root);  // lifecycle for a subtree that just became live
  void DestroyRoots(Scene& scene);  // every root, last first
  void ProcessDestroyQueue();
  void ApplySceneLoad();
  void ForEachLiveRoot(const std::function<void(SceneObject&)>& fn);
};

Engine::Impl& EngineImpl();

}  // namespace wz

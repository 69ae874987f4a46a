#pragma once
// Engine state shared by the scene tree and the frame loop (platform only).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/save_writer.h"
#include "platform/engine.h"

namespace wz {

class SdlWindow;
class Drawable;
struct InputEvent;
class Overlay;
namespace local {
class StandIns;
}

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
  // A replay's picture size, which pointer positions and layout are reckoned
  // in outside drawing; drawing keeps the real output's.
  std::optional<Vec2> logicalOutput;
  // The interface's pointer captures and drags (ui_routing.cpp), per engine.
  std::shared_ptr<void> pointerRouting;

  // Posted actions: the batch being run, reused from frame to frame.
  std::vector<std::function<void()>> posted;
  size_t RunPosted();  // everything posted so far; returns how many ran
  void RunBatch();
  // This frame's posted work, as a recording or a replay of it counts it.
  void RunPostedOf(Engine& engine, GameRecord* record);
  // The parts of a frame after input: the game's, or only the overlays' while
  // they hold the app.
  void GameFrame(PhysicsWorld& physics, Tweens& tweens);
  void HeldFrame();
  void RunComponents(bool overlaysOnly);
  void StartPending(bool overlaysOnly);
  void RunLateComponents(bool overlaysOnly);
  void RunFrameCalls(bool overlaysOnly, bool late);
  // What the app tells its components: paused while the window is minimised
  // or an overlay holds the app, focused while neither it nor an overlay has
  // taken the focus away.
  bool paused = false, focused = true;
  bool windowPaused = false, windowFocused = true;
  void ApplyAppEvent(const InputEvent& e);
  void SetAppState(bool paused, bool focused);

  // Open overlays, bottom first, and whether they held the app this frame.
  std::vector<Handle<Overlay>> overlays;
  bool held = false;

  // The desktop stand-ins for the phone's services (platform/local/).
  std::unique_ptr<local::StandIns> standIns;
  std::unique_ptr<SaveWriter> saveWriter;  // the file store's disk work

  // The scene tree's guard: the walks under way, innermost last, and the
  // removals that wait for them (see "Busy objects" in engine.h).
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
  static bool IsDying(const SceneObject& o) { return o.destroying_; }
  // Writes the refusal's error line.
  static void Refuse(const std::string& call, const BusyWalk& by);
  static void Refuse(const std::string& call, const std::string& why);
  void RunDeferred();

  // The live components (OnEnable called, OnDisable not yet) that update,
  // late-update or draw, in tree order. A component switching on or off marks
  // its lists, a move in the tree marks them all, and a marked list is
  // collected again (one walk) only when the frame next needs it.
  std::vector<Handle<Component>> updaters, lateUpdaters;
  std::vector<Drawable*> drawables;  // drawing never destroys, so no handles
  bool updateListsStale = true, drawListStale = true;
  void LiveChangedOf(const Component& c) {
    if (c.frameCalls_ & (Component::kUpdates | Component::kLateUpdates)) updateListsStale = true;
    if (c.frameCalls_ & Component::kDraws) drawListStale = true;
  }
  void TreeReordered() { updateListsStale = drawListStale = true; }
  void CollectUpdateLists();
  void CollectDrawList();

  // Scene tree helpers.
  void Activate(SceneObject& root);  // lifecycle for a subtree that just became live
  void DestroyRoots(Scene& scene);  // every root, last first
  void ProcessDestroyQueue();
  void ApplySceneLoad();
  void ForEachLiveRoot(const std::function<void(SceneObject&)>& fn);
};

Engine::Impl& EngineImpl();
// The live engine's state, or nullptr (templates are built without one).
Engine::Impl* EngineImplIfAny();

// Marks an object busy for as long as it lives; the last one to end runs the
// removals that waited.
class BusyScope {
 public:
  BusyScope(const SceneObject& o, Engine::Impl::Busy kind);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Engine::Impl* e_;
};

}  // namespace wz

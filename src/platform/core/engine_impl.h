#pragma once
// Engine state shared by the scene tree and the frame loop (platform only):
// the tree, the clock, the frame lists and the busy guard, each in a header
// of its own, with what ties them to the frame.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/busy_guard.h"
#include "platform/core/engine_clock.h"
#include "platform/core/frame_lists.h"
#include "platform/core/save_writer.h"
#include "platform/core/scene_tree.h"
#include "platform/engine.h"

namespace wz {

struct InputEvent;
class Overlay;

struct Engine::Impl : SceneTree, EngineClock, FrameLists, BusyGuard {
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

  std::unique_ptr<SaveWriter> saveWriter;  // the file store's disk work

  static bool IsDying(const SceneObject& o) { return o.destroying_; }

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

}  // namespace wz

#pragma once
// Hands work from any thread to the main thread: actions are queued under a
// lock and run once per frame, in order, by a scene object that survives
// scene loads.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/engine.h"

class PlayGamesHelperObjectMy : public wz::ComponentBase<PlayGamesHelperObjectMy> {
 public:
  using Action = std::function<void()>;

  // Makes the dispatcher once; outside a running app it becomes a dummy
  // that accepts nothing and runs nothing.
  static void CreateObject();
  // Any thread. A missing action throws std::invalid_argument naming "action".
  static void RunOnGameThread(Action action);
  static PlayGamesHelperObjectMy* instance() { return instance_; }
  static bool isDummy() { return sIsDummy; }
  // A new app: no dummy mode and an empty queue.
  static void Reset();

  void OnCreate() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  static inline PlayGamesHelperObjectMy* instance_ = nullptr;
  static inline bool sIsDummy = false;
  static inline std::mutex sQueueLock;
  static inline std::vector<Action> sQueue;
  static inline std::atomic<bool> sQueueEmpty{true};
  std::vector<Action> localQueue_;
};

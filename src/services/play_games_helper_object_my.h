#pragma once
// Hands work from any thread to the main thread and fans the app's pause and
// focus changes out to registered callbacks. Actions go through the engine's
// own queue (wz::Engine::Post): they run once per frame, in order, and what
// is queued while a batch runs waits for the next frame. The dispatcher is
// one scene object, "PlayGames_QueueRunner", that survives scene loads.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

class PlayGamesHelperObjectMy : public wz::ComponentBase<PlayGamesHelperObjectMy> {
 public:
  using Action = std::function<void()>;
  using Callback = std::function<void(bool)>;

  // Makes the dispatcher once; outside a running app it becomes a dummy
  // that accepts nothing and runs nothing.
  static void CreateObject();
  // Any thread. A missing action throws std::invalid_argument naming
  // "action". The action runs at the next frame, or while the app stops if
  // it stops first; once the app has begun to stop, actions are dropped.
  static void RunOnGameThread(Action action);

  // Main thread. A callback is known by its key (std::function cannot be
  // compared): adding a key already in the list does nothing, removing says
  // whether the key was there; a missing callback throws
  // std::invalid_argument naming "callback". Callbacks run in the order
  // added; one that throws is logged and the rest still run. Callbacks may add and remove
  // callbacks: one removed before its turn is not called, one added waits
  // for the next change.
  static void AddPauseCallback(const std::string& key, Callback callback);
  static bool RemovePauseCallback(const std::string& key);
  static void AddFocusCallback(const std::string& key, Callback callback);
  static bool RemoveFocusCallback(const std::string& key);

  static PlayGamesHelperObjectMy* instance() { return instance_; }
  static bool isDummy() { return sIsDummy; }
  // A new app: no dispatcher, no dummy mode, no callbacks.
  static void Reset();

  void OnCreate() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;

 private:
  struct Registered {
    std::string key;
    Callback callback;
  };
  using CallbackList = std::vector<Registered>;
  static void Add(CallbackList& list, const std::string& key, Callback callback);
  static bool Remove(CallbackList& list, const std::string& key);
  static void CallAll(const CallbackList& list, bool value, const char* prefix, const char* kind);

  static inline PlayGamesHelperObjectMy* instance_ = nullptr;
  static inline bool sIsDummy = false;
  static inline CallbackList sPauseCallbackList;
  static inline CallbackList sFocusCallbackList;
};

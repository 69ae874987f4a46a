/*
 * Keeps one scene object that receives the app's pause and focus changes and passes them to
 * callbacks registered by key, and posts actions to the engine's queue. The callback lists are
 * static, so they can be filled before the object exists and outlast it, but the changes reach
 * them only through the object. Reset returns all of this shared state to its start.
 */
#include "services/play_games_helper_object_my.h"

#include <algorithm>
#include <stdexcept>

#include "platform/log.h"

void PlayGamesHelperObjectMy::CreateObject() {
  if (instance_ || sIsDummy) return;
  // Without an engine or an active scene there is nothing to attach to. Dummy mode then lasts
  // until Reset, even if a scene appears later.
  if (!wz::Engine::Exists() || !wz::SceneManager::ActiveScene()) {
    sIsDummy = true;
    return;
  }
  wz::SceneObject* obj = wz::SceneObject::Create("PlayGames_QueueRunner");
  obj->AddComponent<PlayGamesHelperObjectMy>();
}

void PlayGamesHelperObjectMy::Reset() {
  instance_ = nullptr;
  sIsDummy = false;
  sPauseCallbackList.clear();
  sFocusCallbackList.clear();
}

void PlayGamesHelperObjectMy::OnCreate() {
  wz::KeepAcrossScenes(object());
  instance_ = this;
}

void PlayGamesHelperObjectMy::OnDisable() {
  // Clears the pointer only if it is this object's, so an older object going away cannot unhook a
  // newer one. Afterwards CreateObject can make another.
  if (instance_ == this) instance_ = nullptr;
}

void PlayGamesHelperObjectMy::RunOnGameThread(Action action) {
  // A missing action is reported even in dummy mode, before the action would be dropped.
  if (!action) throw std::invalid_argument("action");
  if (sIsDummy) return;
  wz::Engine::Post(std::move(action));
}

void PlayGamesHelperObjectMy::Add(CallbackList& list, const std::string& key, Callback callback) {
  if (!callback) throw std::invalid_argument("callback");
  auto same = [&](const Registered& r) { return r.key == key; };
  // The first callback under a key wins; a second one is discarded, not swapped in. To replace
  // one, remove its key first.
  if (std::find_if(list.begin(), list.end(), same) == list.end()) list.push_back({key, std::move(callback)});
}

bool PlayGamesHelperObjectMy::Remove(CallbackList& list, const std::string& key) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Registered& r) { return r.key == key; });
  if (it == list.end()) return false;
  // Erasing one entry is enough, since Add keeps keys unique within a list.
  list.erase(it);
  return true;
}

void PlayGamesHelperObjectMy::AddPauseCallback(const std::string& key, Callback callback) {
  Add(sPauseCallbackList, key, std::move(callback));
}
bool PlayGamesHelperObjectMy::RemovePauseCallback(const std::string& key) {
  return Remove(sPauseCallbackList, key);
}
void PlayGamesHelperObjectMy::AddFocusCallback(const std::string& key, Callback callback) {
  Add(sFocusCallbackList, key, std::move(callback));
}
bool PlayGamesHelperObjectMy::RemoveFocusCallback(const std::string& key) {
  return Remove(sFocusCallbackList, key);
}

void PlayGamesHelperObjectMy::CallAll(const CallbackList& list, bool value, const char* prefix,
                                      const char* kind) {
  // A snapshot, so callbacks may change the list; each is looked up again
  // before its turn.
  CallbackList snapshot = list;
  for (const Registered& r : snapshot) {
    // `list` refers to the live static list, so this sees removals made by callbacks that ran
    // earlier in the same pass.
    bool still = std::any_of(list.begin(), list.end(), [&](const Registered& l) { return l.key == r.key; });
    if (!still) continue;
    try {
      r.callback(value);
    } catch (...) {
      wz::log::CurrentException(prefix, fmt::format("the {} callback \"{}\"", kind, r.key));
    }
  }
}

void PlayGamesHelperObjectMy::OnApplicationPause(bool paused) {
  CallAll(sPauseCallbackList, paused, "Exception in OnApplicationPause: ", "pause");
}

void PlayGamesHelperObjectMy::OnApplicationFocus(bool focused) {
  CallAll(sFocusCallbackList, focused, "Exception in OnApplicationFocus: ", "focus");
}

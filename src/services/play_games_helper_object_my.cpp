#include "services/play_games_helper_object_my.h"

#include <stdexcept>

#include "platform/engine.h"

void PlayGamesHelperObjectMy::CreateObject() {
  if (instance_ || sIsDummy) return;
  if (!wz::Engine::Exists() || !wz::SceneManager::ActiveScene()) {
    sIsDummy = true;
    return;
  }
  wz::SceneObject* obj = wz::SceneObject::Create("PlayGames_QueueRunner");
  obj->AddComponent<PlayGamesHelperObjectMy>();
}

void PlayGamesHelperObjectMy::Reset() {
  std::lock_guard lock(sQueueLock);
  sIsDummy = false;
  sQueue.clear();
  sQueueEmpty = true;
}

void PlayGamesHelperObjectMy::OnCreate() {
  wz::KeepAcrossScenes(object());
  instance_ = this;
}

void PlayGamesHelperObjectMy::OnDisable() {
  if (instance_ == this) instance_ = nullptr;
  // A new app (tests start many) begins with an empty queue.
  std::lock_guard lock(sQueueLock);
  sQueue.clear();
  sQueueEmpty = true;
}

void PlayGamesHelperObjectMy::RunOnGameThread(Action action) {
  if (!action) throw std::invalid_argument("action");
  if (sIsDummy) return;
  std::lock_guard lock(sQueueLock);
  sQueue.push_back(std::move(action));
  sQueueEmpty = false;
}

void PlayGamesHelperObjectMy::OnUpdate() {
  if (sIsDummy || sQueueEmpty) return;
  localQueue_.clear();
  {
    std::lock_guard lock(sQueueLock);
    localQueue_.swap(sQueue);
    sQueueEmpty = true;
  }
  // Outside the lock, so an action may queue more; those wait for the next frame.
  for (size_t i = 0; i < localQueue_.size(); ++i) localQueue_[i]();
}

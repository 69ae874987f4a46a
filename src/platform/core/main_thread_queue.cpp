#include "platform/core/main_thread_queue.h"

namespace wz {

constinit MainThreadQueue gMainThreadQueue;

bool MainThreadQueue::Post(Action&& action) {
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  queue_.push_back(std::move(action));
  pending_.store(true);
  return true;
}

void MainThreadQueue::TakeAll(std::vector<Action>& batch) {
  std::lock_guard lock(mutex_);
  batch.swap(queue_);
  pending_.store(false);
}

void MainThreadQueue::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
}

void MainThreadQueue::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
}

}  // namespace wz

#include "platform/core/main_thread_queue.h"

#include <thread>

namespace wz {

// Constant-initialised (the queue has no constructor to run) wherever the
// C++ library's containers allow it: the browser build's older library has
// no constexpr vector, so constinit is not spelt out.
MainThreadQueue gMainThreadQueue;

bool MainThreadQueue::Post(Action&& action) {
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  queue_.push_back(std::move(action));
  pending_.store(true);
  return true;
}

bool MainThreadQueue::TakeFirst(size_t count, std::vector<Action>& batch, std::chrono::milliseconds patience) {
  // Polled: the queue must stay free of constructors to be ready before
  // main, and only replays ever wait here.
  const auto until = std::chrono::steady_clock::now() + patience;
  std::unique_lock lock(mutex_);
  while (queue_.size() < count) {
    // Released while sleeping, or no other thread could post what is being waited for.
    lock.unlock();
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lock.lock();
  }
  batch.clear();
  for (size_t i = 0; i < count; ++i) batch.push_back(std::move(queue_[i]));
  // With 5 queued and a count of 3, two stay in order and pending_ remains true.
  queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(count));
  pending_.store(!queue_.empty());
  return true;
}

void MainThreadQueue::TakeAll(std::vector<Action>& batch) {
  std::lock_guard lock(mutex_);
  // A batch passed in with actions would leave them queued while pending_ says false.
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

/*
 * Runs queued tasks on one thread, counting those handed over and those finished so that a waiter
 * knows when to go on.
 */
#include "platform/local/worker.h"

#include "platform/log.h"

namespace wz::local {

bool Worker::Run(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  tasks_.push_back(std::move(task));
  ++given_;
  wake_.notify_one();
  return true;
}

bool Worker::WaitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Fixed here so later tasks don't prolong the wait: with given_ at 5, done_ reaching 5 ends it
  // even if a sixth has arrived.
  const uint64_t target = given_;
  return idle_.wait_for(lock, limit, [&] { return done_ >= target || stopping_; });
}

void Worker::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    // Dropped tasks count as done, or done_ would never catch up with given_.
    done_ += tasks_.size();
    tasks_.clear();
    wake_.notify_one();
    idle_.notify_all();
  }
  // Joined without the lock, which Loop needs to finish its last task.
  if (thread_.joinable()) thread_.join();
}

void Worker::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // stopping
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // Unlocked so that a task may itself call Run.
    lock.unlock();
    try {
      task();
    } catch (...) {
      log::CurrentException("Exception on the " + name_ + " thread: ");
    }
    lock.lock();
    ++done_;
    idle_.notify_all();
  }
}

}  // namespace wz::local

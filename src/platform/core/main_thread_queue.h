#pragma once
// The one queue by which other threads hand work to the main thread (the
// engine's Post). Process-wide, so a thread may post whether or not an engine
// is running; it is open only while one runs.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace wz {

class MainThreadQueue {
 public:
  using Action = std::function<void()>;

  // Any thread. False (and the action dropped unrun) while closed.
  bool Post(Action&& action);
  // Main thread: the frame's quick test, one flag read.
  bool pending() const { return pending_.load(); }
  // Main thread: moves everything queued into `batch` (empty, its capacity
  // reused for the next posts), in the order posted.
  void TakeAll(std::vector<Action>& batch);
  // Main thread, replays: moves the first `count` queued into `batch`,
  // waiting up to `patience` for them to be posted; false (and nothing
  // taken) when they did not all come.
  bool TakeFirst(size_t count, std::vector<Action>& batch, std::chrono::milliseconds patience);
  void Open();
  void Close();  // refuses from now on; what was accepted stays to be taken

 private:
  std::mutex mutex_;
  std::vector<Action> queue_;
  std::atomic<bool> pending_{false};  // written under the lock, read without it
  bool open_ = false;
};

// No initialisation at start and nothing to tear down: a closed, empty queue.
extern MainThreadQueue gMainThreadQueue;

}  // namespace wz

// Lanes of background work: on threads of their own, or on the main thread
// for hosts without threads.
#include "platform/tasks.h"

#include <condition_variable>
#include <cstdint>
#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/log.h"

namespace wz {
namespace {

// A thread that starts with the first task, so a lane that is never used
// costs nothing.
class ThreadLane final : public TaskLane {
 public:
  explicit ThreadLane(std::string name) : name_(std::move(name)) {}
  ~ThreadLane() override { Stop(); }

  bool Run(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { Loop(); });
      id_ = thread_.get_id();
    }
    tasks_.push_back(std::move(task));
    ++given_;
    wake_.notify_one();
    return true;
  }

  void WaitIdle() override {
    std::unique_lock lock(mutex_);
    const uint64_t target = given_;
    idle_.wait(lock, [&] { return done_ >= target || stopping_; });
  }

  bool WaitIdle(std::chrono::milliseconds limit) override {
    std::unique_lock lock(mutex_);
    const uint64_t target = given_;
    return idle_.wait_for(lock, limit, [&] { return done_ >= target || stopping_; });
  }

  void Stop() override {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ && !thread_.joinable()) return;
      stopping_ = true;
      done_ += tasks_.size();
      tasks_.clear();
      wake_.notify_one();
      idle_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

  bool OnLane() const override {
    std::lock_guard lock(mutex_);
    return id_ == std::this_thread::get_id();
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopping
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      try {
        task();
      } catch (...) {
        log::CurrentException("Exception on the " + name_ + " thread: ");
      }
      task = nullptr;  // what it holds goes before the lane counts as idle
      lock.lock();
      ++done_;
      idle_.notify_all();
    }
  }

  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> tasks_;
  uint64_t given_ = 0, done_ = 0;
  bool stopping_ = false;
  std::thread::id id_;
  std::thread thread_;
};

class ThreadExecutor final : public Executor {
 public:
  std::unique_ptr<TaskLane> NewLane(std::string name) override {
    return std::make_unique<ThreadLane>(std::move(name));
  }
  bool threads() const override { return true; }
};

// The lanes of one inline executor, in the order they were made: RunReady
// drains them in that order.
struct InlineLanes {
  std::vector<class InlineLane*> lanes;
};

class InlineLane final : public TaskLane {
 public:
  InlineLane(std::string name, std::shared_ptr<InlineLanes> all) : name_(std::move(name)), all_(std::move(all)) {
    all_->lanes.push_back(this);
  }
  ~InlineLane() override { std::erase(all_->lanes, this); }

  bool Run(std::function<void()> task) override {
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
    return true;
  }
  void WaitIdle() override { Drain(); }
  bool WaitIdle(std::chrono::milliseconds) override {
    Drain();
    return true;
  }
  void Stop() override {
    stopping_ = true;
    tasks_.clear();
  }
  bool OnLane() const override { return running_; }

  // Runs what waits, in order; what a task hands to this lane runs after
  // it, in the same drain. A task that waits for its own lane goes on at
  // once, as a thread would see nothing left before it.
  void Drain() {
    if (running_) return;
    running_ = true;
    while (!tasks_.empty() && !stopping_) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      try {
        task();
      } catch (...) {
        log::CurrentException("Exception on the " + name_ + " thread: ");
      }
    }
    running_ = false;
  }

 private:
  std::string name_;
  std::shared_ptr<InlineLanes> all_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  bool running_ = false;
};

class InlineExecutor final : public Executor {
 public:
  std::unique_ptr<TaskLane> NewLane(std::string name) override {
    return std::make_unique<InlineLane>(std::move(name), lanes_);
  }
  bool threads() const override { return false; }
  void RunReady() override {
    // A task may make or end lanes: walk a copy, skipping the ended.
    std::vector<InlineLane*> now = lanes_->lanes;
    for (InlineLane* lane : now)
      if (std::find(lanes_->lanes.begin(), lanes_->lanes.end(), lane) != lanes_->lanes.end()) lane->Drain();
  }

 private:
  std::shared_ptr<InlineLanes> lanes_ = std::make_shared<InlineLanes>();
};

}  // namespace

std::unique_ptr<Executor> MakeThreadExecutor() { return std::make_unique<ThreadExecutor>(); }
std::unique_ptr<Executor> MakeInlineExecutor() { return std::make_unique<InlineExecutor>(); }

}  // namespace wz

#pragma once
// A thread of a stand-in's own that runs the tasks handed to it, one after
// the other, in the order given. The thread starts with the first task, so a
// stand-in that is never used costs nothing.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace wz::local {

class Worker {
 public:
  explicit Worker(std::string name) : name_(std::move(name)) {}
  ~Worker() { Stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Any thread. False (the task dropped) once Stop has begun.
  bool Run(std::function<void()> task);
  // Until every task handed over before the call has run, or `limit` has
  // passed; false on the limit. Headless runs use it so that what the
  // thread does lands in the same frame on every run.
  bool WaitIdle(std::chrono::milliseconds limit);
  // Drops the tasks that wait, lets the running one finish and ends the
  // thread. Never call it from a task.
  void Stop();

 private:
  void Loop();

  std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> tasks_;
  uint64_t given_ = 0, done_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace wz::local

#include "platform/core/save_writer.h"

#include <exception>
#include <utility>

#include "platform/log.h"

namespace wz {
namespace {
SaveWriter* gCurrent = nullptr;  // set and read on the main thread
}  // namespace

SaveWriter::SaveWriter(bool steady) : steady_(steady), thread_([this] { Loop(); }) {}

SaveWriter::~SaveWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

uint64_t SaveWriter::Run(Job job) {
  uint64_t number;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    number = ++given_;
  }
  wake_.notify_one();
  return number;
}

uint64_t SaveWriter::last() const {
  std::lock_guard lock(mutex_);
  return given_;
}

bool SaveWriter::Finished(uint64_t number) const {
  std::lock_guard lock(mutex_);
  return finished_ >= number;
}

void SaveWriter::Wait() {
  if (OnWriterThread()) return;
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SaveWriter::WhenFinished(Job action) {
  const uint64_t number = last();
  if (afterwards_.empty() && !inStep_) {
    if (steady_) Wait();
    if (Finished(number)) {
      action();
      return;
    }
  }
  afterwards_.emplace_back(number, std::move(action));
}

void SaveWriter::RunFinished() {
  if (inStep_) {
    // What the last frame asked for; what these ask for waits for the next.
    std::deque<std::pair<uint64_t, Job>> due;
    due.swap(afterwards_);
    if (!due.empty()) Wait();
    for (auto& [number, action] : due) action();
    return;
  }
  while (!afterwards_.empty() && Finished(afterwards_.front().first)) {
    Job action = std::move(afterwards_.front().second);
    afterwards_.pop_front();
    action();  // may ask for more saves, and for more afterwards
  }
}

void SaveWriter::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // What was given before the end is still written.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      log::Error("A save failed: {}", e.what());
    }
    job = nullptr;  // what it holds goes before the writer counts as idle
    lock.lock();
    ++finished_;
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

SaveWriter* SaveWriter::Current() { return gCurrent; }
void SaveWriter::SetCurrent(SaveWriter* writer) { gCurrent = writer; }

}  // namespace wz

#include "platform/core/save_writer.h"

#include <exception>
#include <utility>

#include "platform/log.h"

namespace wz {
namespace {
SaveWriter* gCurrent = nullptr;  // set and read on the main thread
}  // namespace

SaveWriter::SaveWriter(bool steady, std::unique_ptr<TaskLane> lane)
    : steady_(steady), lane_(lane ? std::move(lane) : MakeThreadExecutor()->NewLane("file store")) {}

SaveWriter::~SaveWriter() {
  // What was given before the end is still written.
  lane_->WaitIdle();
  lane_->Stop();
}

uint64_t SaveWriter::Run(Job job) {
  uint64_t number;
  {
    std::lock_guard lock(mutex_);
    number = ++given_;
  }
  lane_->Run([this, job = std::move(job)]() mutable {
    try {
      job();
    } catch (const std::exception& e) {
      log::Error("A save failed: {}", e.what());
    }
    job = nullptr;  // what it holds goes before the writer counts it finished
    std::lock_guard lock(mutex_);
    ++finished_;
  });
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
  lane_->WaitIdle();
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

SaveWriter* SaveWriter::Current() { return gCurrent; }
void SaveWriter::SetCurrent(SaveWriter* writer) { gCurrent = writer; }

}  // namespace wz

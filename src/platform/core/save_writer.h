#pragma once
// The file store's writer: one lane of its own (a thread on the desktop) that
// does the disk work of saves (write, flush to disk, rename) in the order
// they were asked for, so a frame never waits for the disk. Because the order is kept across every
// file, a kill at any moment leaves the files as a moment just before it
// would have: some prefix of the saves asked for, never a later save without
// an earlier one.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/tasks.h"

namespace wz {

class SaveWriter {
 public:
  using Job = std::function<void()>;

  // `steady`: actions for after the saves run at once, waiting for the disk
  // if need be (headless runs, whose frames must not depend on its speed).
  // The work runs on `lane` (a thread of its own when none is given).
  explicit SaveWriter(bool steady, std::unique_ptr<TaskLane> lane = nullptr);
  // Waits for what was asked for, then ends the lane.
  ~SaveWriter();
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  // Any thread but the writer's own: `job` runs on the writer's lane after
  // every job given before it. Returns the job's number (1, 2, ...).
  uint64_t Run(Job job);
  // The number of the last job given, and whether every job up to `number` has run.
  uint64_t last() const;
  bool Finished(uint64_t number) const;
  // Returns once every job given so far has run. On the writer's lane
  // itself (a job that loads a file) it returns at once.
  void Wait();
  bool OnWriterThread() const { return lane_->OnLane(); }

  // Main thread: `action` runs on the main thread once every job given so
  // far has run: at once if they have (or if steady, after waiting), else
  // from RunFinished at the start of a later frame, in the order given.
  // Kept in step (a recorded game, in the window or headless), it runs from
  // RunFinished at the start of the next frame, waiting for the disk there
  // if need be: the same frame on every run, whatever the disk's speed,
  // and the writes have had a frame's time.
  void WhenFinished(Job action);
  void RunFinished();
  // Main thread: from now on kept in step.
  void KeepInStep() { inStep_ = true; }

  // The engine's writer while one runs, else none: saves are then written
  // by the caller, as tools and tests without an engine expect.
  static SaveWriter* Current();
  static void SetCurrent(SaveWriter* writer);

 private:
  mutable std::mutex mutex_;  // the counts, shared with the lane
  uint64_t given_ = 0;
  uint64_t finished_ = 0;
  const bool steady_;
  bool inStep_ = false;                              // main thread only
  std::deque<std::pair<uint64_t, Job>> afterwards_;  // main thread only
  std::unique_ptr<TaskLane> lane_;  // last: it ends before the rest goes
};

}  // namespace wz

#pragma once
// The requests of a stand-in, answered in the order they were asked, each
// once it is due. The work of a request runs on the stand-in's own thread and
// gives the answer; the owner takes the answers that are due on its thread.
// Every request is answered: work that throws, or gives no answer, is
// answered with the failure answer that came with it, so a fault in one
// request never leaves its caller waiting, nor the requests behind it.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tasks.h"

namespace wz::local {

class RequestQueue {
 public:
  using Answer = std::function<void()>;
  using Work = std::function<Answer()>;

  // The work runs on `lane` (a thread of its own when none is given).
  explicit RequestQueue(std::string name, std::unique_ptr<TaskLane> lane = nullptr)
      : name_(name), thread_(lane ? std::move(lane) : MakeThreadExecutor()->NewLane(std::move(name))) {}

  // The owner's thread. `failed` must be given: it is the answer when `work`
  // throws or answers nothing. `own` is the owner's mark, handed back with
  // the answer.
  void Submit(double due, Work work, Answer failed, bool own = false);

  struct Due {
    Answer answer;
    bool own = false;
  };
  // The answers due at `now`, in the order asked. A due request whose work
  // is still running holds back the ones after it; with `waitForWork` it is
  // waited for (headless runs hear every answer at its time), up to `limit`.
  std::vector<Due> TakeDue(double now, bool waitForWork,
                           std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Requests asked and not yet taken.
  size_t waiting() const;
  // Drops the work that waits, lets the running one finish and ends the
  // thread; what was not answered by then never is (the app is ending).
  void Stop() { thread_->Stop(); }

 private:
  struct Job {
    double due = 0;
    bool own = false;
    Answer answer;
    bool done = false;
  };

  std::string name_;
  mutable std::mutex mutex_;  // the jobs, shared with the thread
  std::deque<std::shared_ptr<Job>> jobs_;
  std::unique_ptr<TaskLane> thread_;  // last: it stops before the jobs go
};

}  // namespace wz::local

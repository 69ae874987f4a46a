/*
 * Keeps answers in the order asked while the work runs on another thread. Submit queues a Job and
 * gives its work to the lane, which writes the answer into that Job under the mutex; TakeDue then
 * hands the answers out uncalled, and the caller runs them.
 */
#include "platform/local/request_queue.h"

#include "platform/log.h"

namespace wz::local {

void RequestQueue::Submit(double due, Work work, Answer failed, bool own) {
  auto job = std::make_shared<Job>();
  job->due = due;
  job->own = own;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(job);
  }
  thread_->Run([this, job, work = std::move(work), failed = std::move(failed)]() mutable {
    Answer answer;
    try {
      answer = work();
    } catch (...) {
      log::CurrentException("Exception on the " + name_ + " thread: ");
    }
    if (!answer) answer = std::move(failed);
    std::lock_guard lock(mutex_);
    job->answer = std::move(answer);
    job->done = true;
  });
}

std::vector<RequestQueue::Due> RequestQueue::TakeDue(double now, bool waitForWork,
                                                     std::chrono::milliseconds limit) {
  std::vector<Due> due;
  std::unique_lock lock(mutex_);
  // Only the front is looked at, so a later job that is due sooner still waits its turn.
  while (!jobs_.empty() && now + 1e-9 >= jobs_.front()->due) {
    if (!jobs_.front()->done) {
      if (!waitForWork) break;
      // The lane needs the mutex to store its answer, so waiting with it held would block both.
      lock.unlock();
      bool idle = thread_->WaitIdle(limit);
      lock.lock();
      if (!idle || jobs_.empty() || !jobs_.front()->done) break;
    }
    due.push_back({std::move(jobs_.front()->answer), jobs_.front()->own});
    jobs_.pop_front();
  }
  return due;
}

size_t RequestQueue::waiting() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

}  // namespace wz::local

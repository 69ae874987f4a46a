#pragma once
// Background work and where it runs. A lane runs the tasks handed to it one
// at a time, in the order given, beside the frames of the main thread: the
// file store's writes, a stand-in's answers. The host decides what a lane is:
// a thread of its own on the desktop; on a host without threads the same
// tasks run on the main thread, in the same order, when the lane is waited
// for or when the host drains its executor at the start of a frame
// (Host::Tick), so what they hand to the game lands in the same frames.
//
// Rules for code that uses a lane, so both kinds give the same effects:
//  - a task never waits for the main thread, and the main thread waits for a
//    lane's work only through WaitIdle (a future a task fills is for lanes on
//    threads: see Executor::threads);
//  - what a task hands to the game goes through Engine::Post.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace wz {

class TaskLane {
 public:
  virtual ~TaskLane() = default;
  // Any thread. False (the task dropped) once Stop has begun.
  virtual bool Run(std::function<void()> task) = 0;
  // Until every task handed over before the call has run (or Stop began).
  // With a limit, false when it passed first.
  virtual void WaitIdle() = 0;
  virtual bool WaitIdle(std::chrono::milliseconds limit) = 0;
  // Drops the tasks that wait, lets the running one finish and ends the
  // lane. Never call it from a task.
  virtual void Stop() = 0;
  // The caller is one of this lane's tasks.
  virtual bool OnLane() const = 0;
};

class Executor {
 public:
  virtual ~Executor() = default;
  // A new lane; `name` is what errors of its tasks say ("Exception on the
  // <name> thread: ...").
  virtual std::unique_ptr<TaskLane> NewLane(std::string name) = 0;
  // Whether lanes run beside the main thread. Work that only gets ahead of
  // time (stretching keys before they are asked for, decoding sounds before
  // they play) is done when it is needed instead on a host without threads.
  virtual bool threads() const = 0;
  // Main thread, at the start of every frame: a host without threads runs
  // here what its lanes were given. Threads need nothing.
  virtual void RunReady() {}
};

// Lanes on threads of their own, each started with its first task.
std::unique_ptr<Executor> MakeThreadExecutor();
// Lanes on the main thread, for hosts without threads: a lane's tasks run
// when it is waited for, or from RunReady.
std::unique_ptr<Executor> MakeInlineExecutor();

}  // namespace wz

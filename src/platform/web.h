#pragma once
// Web requests: a GET of the bytes at an address (http, https or file),
// carried out in the background and answered on the main thread in a later
// frame. The body is capped and every request has a time limit (the stand-in
// settings' "web" section). Dropping the request, or Cancel, ends it: its
// callback then never runs. Get goes to the running engine's client, which
// its host gives (web::Service).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wz::web {

struct Result {
  enum class Status {
    Success,              // the whole body arrived
    ProtocolError,        // the server answered with an error status (400 and up); the body is there
    ConnectionError,      // nothing came back: no address, refused, unreachable, timed out, not allowed
    DataProcessingError,  // the body could not be taken (larger than the cap)
  } status = Status::ConnectionError;
  long httpStatus = 0;  // 0 for file addresses and when no answer came
  std::vector<uint8_t> bytes;
  bool downloadComplete = false;  // every byte of the body arrived
  std::string error;              // what went wrong, for the log
};

class Request {
 public:
  Request() = default;
  ~Request() { Cancel(); }
  Request(Request&&) noexcept = default;
  Request& operator=(Request&& o) noexcept;
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Main thread.
  bool done() const;
  const Result& result() const;  // valid once done()
  void Cancel();

  // A request as its client keeps it. The client ends it on the main
  // thread with Finish; `cancel` (set by the client, main thread) stops a
  // transfer under way.
  struct State {
    std::atomic<bool> cancelled{false};  // read by the client's threads
    bool done = false;
    Result result;
    std::function<void(const Result&)> onDone;
    std::function<void()> cancel;
  };
  explicit Request(std::shared_ptr<State> state) : state_(std::move(state)) {}
  // Main thread: the request ended with `result`, unless it was cancelled.
  static void Finish(const std::shared_ptr<State>& state, Result result);

 private:
  std::shared_ptr<State> state_;
};

// Main thread. Starts a GET of `url`; `onDone` (if given) runs on the main
// thread when it ends, unless the request was dropped first.
Request Get(const std::string& url, std::function<void(const Result&)> onDone = {});

// What a host gives for web requests.
class Service {
 public:
  virtual ~Service() = default;
  virtual Request Get(const std::string& url, std::function<void(const Result&)> onDone) = 0;
};

}  // namespace wz::web

#pragma once
// GET requests with libcurl on one thread of their own, all at once through
// one multi handle. Only http, https and file addresses are fetched, and a
// redirect may lead only to http or https; the body is capped and every
// transfer has a time limit. A cancelled transfer, or every transfer when the
// worker stops, ends at once: the thread is woken, it never waits for a slow
// server.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wz::local {

struct HttpResult {
  enum class Kind {
    Success,          // the whole body arrived with a status below 400 (or a file was read)
    HttpError,        // the server answered with a status of 400 or more; the body is there
    ConnectionError,  // nothing usable came back: refused, unresolved, timed out, not allowed
    TooLarge,         // the body passed the cap; what arrived is dropped
  } kind = Kind::ConnectionError;
  long status = 0;
  std::string body;
  std::string error;  // for the log: what went wrong
};

struct HttpRequest {
  std::string url;
  double timeoutSeconds = 10;
  long long maxBytes = 1 << 20;
  // Called once on the worker's thread when the transfer ends, unless it was
  // cancelled or the worker stopped first.
  std::function<void(HttpResult)> onDone;
};

class HttpWorker {
 public:
  HttpWorker() = default;
  ~HttpWorker() { Stop(); }
  HttpWorker(const HttpWorker&) = delete;
  HttpWorker& operator=(const HttpWorker&) = delete;

  // Any thread. Returns the transfer's id (0 when refused: the worker stopped).
  uint64_t Start(HttpRequest request);
  // Any thread; after it returns, that transfer's onDone is never called.
  void Cancel(uint64_t id);
  // Ends every transfer unanswered and the thread.
  void Stop();

  // The same rules for one blocking request on the caller's thread (the
  // internet check).
  static HttpResult Fetch(const std::string& url, double timeoutSeconds, long long maxBytes);

 private:
  struct Transfer;
  void Loop();
  void Wake();

  std::mutex mutex_;
  std::vector<std::shared_ptr<Transfer>> incoming_;
  std::vector<std::shared_ptr<Transfer>> all_;  // started and not yet answered
  std::vector<uint64_t> cancelled_;
  uint64_t nextId_ = 1;
  bool stopping_ = false;
  void* multi_ = nullptr;  // CURLM*, made with the thread
  std::thread thread_;
  // Held by the worker's thread while it calls onDone, so Cancel can wait
  // for a callback already running.
  std::mutex calling_;
};

}  // namespace wz::local

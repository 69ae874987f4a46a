#pragma once
// The HTTP client (http.h) on libcurl: one thread of its own runs every
// transfer at once through one multi handle. A cancelled transfer, or every
// transfer when the worker stops, ends at once: the thread is woken, it never
// waits for a slow server.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"

namespace wz::net {

class HttpWorker final : public HttpClient {
 public:
  HttpWorker() = default;
  ~HttpWorker() override { Stop(); }
  HttpWorker(const HttpWorker&) = delete;
  HttpWorker& operator=(const HttpWorker&) = delete;

  uint64_t Start(HttpRequest request) override;
  void Cancel(uint64_t id) override;
  void Stop() override;  // and the thread
  // On the caller's thread.
  HttpResult Fetch(const std::string& url, double timeoutSeconds, long long maxBytes) override;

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

}  // namespace wz::net

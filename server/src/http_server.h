#pragma once
// The HTTP/1.1 front of the API on Boost.Beast: a few network threads, each
// with its own share of the connections, read and write them asynchronously
// (an idle kept-alive connection costs no thread), and two pools of workers
// run the requests, which wait on the database: one for those that write,
// one for reads. A full queue is answered 503 at once instead of growing.
// One log line a request. Stop() takes no new connection or request,
// finishes the requests under way, then returns.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <spdlog/logger.h>

#include "api.h"

namespace wz::server {

class HttpServer {
 public:
  HttpServer(Api& api, std::shared_ptr<spdlog::logger> log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens at the configured address (port 0: any free one) and starts the
  // threads. Throws std::runtime_error when it cannot listen.
  void Start();
  uint16_t port() const { return port_; }
  // Graceful: see above; waits at most the configured stop time for
  // requests under way. Safe to call twice.
  void Stop();

  // Requests answered so far, connections open now, requests queued or running.
  uint64_t answered() const { return answered_; }
  int connections() const { return connections_; }
  int inFlight() const { return queued_; }

 private:
  class Session;
  struct Impl;
  friend class Session;
  void Accept();

  Api& api_;
  std::shared_ptr<spdlog::logger> log_;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> answered_{0};
  std::atomic<int> connections_{0};
  std::atomic<int> queued_{0};
  std::unique_ptr<Impl> impl_;  // last: it goes first, with the sessions it may still hold
};

// The client's address: the peer, or, when the peer is a trusted proxy, the
// last address of its X-Forwarded-For.
std::string ClientAddress(const std::string& peer, const std::string& forwardedFor, const Config& config);

}  // namespace wz::server

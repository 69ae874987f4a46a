#pragma once
// The HTTP API (API.md beside this folder): one request in, one response
// out, with no network in between, so the HTTP server, the tests and the
// fuzz target all go through the same Handle. Every request is checked here:
// sizes, JSON, names, numbers, the token and the rate limits; every failure
// is answered as {"error":{"code":...,"message":...}}.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config.h"
#include "rate_limiter.h"
#include "storage.h"

namespace wz::server {

struct Request {
  std::string method;  // "GET", "PUT", ...
  std::string target;  // path and query, as sent
  std::string authorization;
  std::string body;
  std::string remoteAddress;  // the client, after trusted proxies
};

struct Response {
  int status = 200;
  std::string body;  // JSON
  std::vector<std::pair<std::string, std::string>> headers;
  int64_t accountId = 0;  // for the log: the signed-in account, 0 for none
  std::string problem;    // for the log: what went wrong inside, never sent
};

using Clock = std::function<int64_t()>;  // Unix milliseconds
int64_t SystemNowMs();

class Api {
 public:
  Api(Storage& storage, Config config, Clock clock = SystemNowMs);
  Response Handle(const Request& request);
  const Config& config() const { return config_; }
  // The largest body `target` may carry (a commit's is larger than the rest).
  size_t BodyLimit(const std::string& method, const std::string& target) const;

 private:
  struct Route;
  Response Dispatch(const Request& request);
  Response Healthz();

  Storage& storage_;
  Config config_;
  Clock clock_;
  RateLimiter perAccount_, perAddress_, signIn_;
  std::atomic<int64_t> healthAt_{0};
  std::atomic<bool> healthy_{false};
};

// A name a player chose for the leaderboard: 1 to 24 characters of valid
// UTF-8 after trimming, no control or invisible formatting characters and
// no "<" or ">". Returns the cleaned name (runs of spaces made one), or
// empty when it is refused.
std::string CleanDisplayName(const std::string& name);

}  // namespace wz::server

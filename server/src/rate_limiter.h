#pragma once
// Token buckets by key (an account, an address): each request takes one
// token; tokens come back at a steady rate up to a burst. Kept in memory per
// server: it guards this server's share of the load, not the database's
// state, so several servers each keep their own. Thread-safe.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "config.h"

namespace wz::server {

class RateLimiter {
 public:
  explicit RateLimiter(RateLimit limit) : limit_(limit) {}
  // Takes a token for `key` at `nowMs`; false when there is none, with the
  // milliseconds until the next in `retryAfterMs`.
  bool Take(const std::string& key, int64_t nowMs, int64_t* retryAfterMs = nullptr);

 private:
  struct Bucket {
    double tokens = 0;
    int64_t at = 0;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
    int64_t sweptAt = 0;
  };
  static constexpr size_t kShards = 16;
  static constexpr size_t kSweepAbove = 4096;  // a shard sweeps full buckets once it holds this many

  RateLimit limit_;
  std::array<Shard, kShards> shards_;
};

}  // namespace wz::server

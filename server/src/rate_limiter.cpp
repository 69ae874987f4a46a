/*
 * Hashes a key to one of 16 separately locked shards, so only keys sharing a shard contend, and
 * refills a bucket from elapsed time when Take or its sweep touches it, with no timer.
 */
#include "rate_limiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace wz::server {

bool RateLimiter::Take(const std::string& key, int64_t nowMs, int64_t* retryAfterMs) {
  Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
  std::lock_guard lock(shard.mutex);
  auto refill = [&](Bucket& b) {
    if (nowMs > b.at) b.tokens = std::min(limit_.burst, b.tokens + double(nowMs - b.at) / 1000.0 * limit_.perSecond);
    b.at = std::max(b.at, nowMs);
  };
  if (shard.buckets.size() > kSweepAbove && nowMs - shard.sweptAt > 1000) {
    // A full bucket is the same as none.
    shard.sweptAt = nowMs;
    for (auto it = shard.buckets.begin(); it != shard.buckets.end();) {
      refill(it->second);
      it = it->second.tokens >= limit_.burst ? shard.buckets.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = shard.buckets.try_emplace(key, Bucket{limit_.burst, nowMs});
  Bucket& b = it->second;
  if (!fresh) refill(b);
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return true;
  }
  // With 0.25 tokens left at 2 per second, 0.75 / 2 * 1000 gives 375 ms; rounding up avoids an
  // early retry.
  if (retryAfterMs) *retryAfterMs = int64_t(std::ceil((1.0 - b.tokens) / limit_.perSecond * 1000.0));
  return false;
}

}  // namespace wz::server

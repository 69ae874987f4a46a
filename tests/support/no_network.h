#pragma once
// An HTTP client with no network and no thread: every request is answered at
// once, as if nothing could be reached. With lanes on the main thread it
// makes a host without threads, as a browser's is.
#include <cstdint>
#include <string>

#include "platform/http.h"

namespace test {

class NoNetwork final : public wz::HttpClient {
 public:
  uint64_t Start(wz::HttpRequest request) override {
    if (request.onDone) request.onDone(Unreachable());
    return ++started_;
  }
  void Cancel(uint64_t) override {}
  void Stop() override {}
  wz::HttpResult Fetch(const std::string&, double, long long) override { return Unreachable(); }

 private:
  static wz::HttpResult Unreachable() {
    wz::HttpResult r;
    r.error = "no network on this host";
    return r;
  }
  uint64_t started_ = 0;
};

}  // namespace test

#pragma once
// GET requests over HTTP, for the platform's own clients (the stand-ins, a
// client of our server), not the game: the game asks through web.h. A host
// gives one client for all of them. Only http, https and file addresses are
// fetched, and a redirect may lead only to http or https; the body is capped
// and every transfer has a time limit. A cancelled transfer, or every
// transfer when the client stops, ends at once, never waiting for a slow
// server.
#include <cstdint>
#include <functional>
#include <string>

namespace wz {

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
  // Called once when the transfer ends, on a thread of the client (hand it
  // to the main thread with Engine::Post), unless it was cancelled or the
  // client stopped first.
  std::function<void(HttpResult)> onDone;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Any thread. Returns the transfer's id (0 when refused: the client stopped).
  virtual uint64_t Start(HttpRequest request) = 0;
  // Any thread; after it returns, that transfer's onDone is never called.
  virtual void Cancel(uint64_t id) = 0;
  // Ends every transfer unanswered.
  virtual void Stop() = 0;
  // The same rules for one request that blocks the caller (the internet
  // check); a client that cannot block answers ConnectionError.
  virtual HttpResult Fetch(const std::string& url, double timeoutSeconds, long long maxBytes) = 0;
};

}  // namespace wz

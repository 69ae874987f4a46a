#pragma once
// The HTTP client of the browser's host (http.h), on the browser's own fetch
// (emscripten's fetch API over XMLHttpRequest). Answers come on the main
// thread between frames, from the browser's event loop; onDone hands them to
// the game with Engine::Post as on the desktop. Only http and https
// addresses go out (the browser follows redirects, to http and https only);
// a file address is refused, there being no files to read. The page's origin
// rules apply on top: a server of another origin must allow the page (CORS),
// or the answer is a connection error.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/http.h"

struct emscripten_fetch_t;

namespace wz::browser {

class FetchClient final : public HttpClient {
 public:
  FetchClient() = default;
  ~FetchClient() override;
  uint64_t Start(HttpRequest request) override;
  void Cancel(uint64_t id) override;
  void Stop() override;
  // The main thread cannot wait for the network in a browser.
  HttpResult Fetch(const std::string& url, double timeoutSeconds, long long maxBytes) override;

  size_t inFlight() const { return transfers_.size(); }

 private:
  struct Transfer {
    HttpRequest request;
    emscripten_fetch_t* fetch = nullptr;
    std::string refused;  // why it never went out
  };
  static void OnSuccess(emscripten_fetch_t* fetch);
  static void OnError(emscripten_fetch_t* fetch);
  static void OnProgress(emscripten_fetch_t* fetch);
  // The transfer a browser callback is about; none once it ended or the
  // client is gone.
  static Transfer* TransferOf(emscripten_fetch_t* fetch);
  // Ends the transfer: closes the browser's request and calls onDone once.
  void Finish(uint64_t id, HttpResult result);

  std::map<uint64_t, Transfer> transfers_;
  uint64_t nextId_ = 1;
  bool stopped_ = false;
};

}  // namespace wz::browser

/*
 * Runs web requests on the HTTP worker and delivers their results on the main thread, through a
 * State shared by the caller's Request and the callbacks. LocalWeb::Get starts the transfer and
 * returns; the answer goes through ToResult and is posted to Finish, which stores it and calls
 * onDone. Cancel marks the State so that an answer already on its way is dropped.
 */
#include "platform/local/local_web.h"

#include <atomic>

#include "platform/engine.h"
#include "platform/local/http_worker.h"
#include "platform/local/stand_ins.h"

namespace wz::web {

struct Request::State {
  // Main thread only, but for `cancelled`, which the HTTP thread reads.
  std::atomic<bool> cancelled{false};
  bool done = false;
  Result result;
  std::function<void(const Result&)> onDone;
  std::weak_ptr<local::HttpWorker> http;  // gone with its engine
  uint64_t transfer = 0;
};

Request& Request::operator=(Request&& o) noexcept {
  if (this != &o) {
    // The request being replaced is cancelled, so its callback cannot run once the handle stands
    // for another one. The self-assignment check keeps a request from cancelling itself.
    Cancel();
    state_ = std::move(o.state_);
  }
  return *this;
}

bool Request::done() const { return state_ && state_->done; }

// An empty handle gets a shared default result, so the returned reference is valid either way.
const Result& Request::result() const {
  static const Result none;
  return state_ ? state_->result : none;
}

void Request::Cancel() {
  if (!state_) return;
  // A finished request is not marked, so its result stays readable. The exchange lets only the
  // first Cancel reach the worker, and a zero transfer means nothing was started.
  if (!state_->done && !state_->cancelled.exchange(true))
    if (auto http = state_->http.lock(); http && state_->transfer) http->Cancel(state_->transfer);
  state_->onDone = nullptr;
}

Request Get(const std::string& url, std::function<void(const Result&)> onDone) {
  return local::Current().web().Get(url, std::move(onDone));
}

}  // namespace wz::web

namespace wz::local {
namespace {

web::Result ToResult(HttpResult r) {
  web::Result out;
  out.httpStatus = r.status;
  out.error = std::move(r.error);
  switch (r.kind) {
    case HttpResult::Kind::Success:
      out.status = web::Result::Status::Success;
      break;
    case HttpResult::Kind::HttpError:
      out.status = web::Result::Status::ProtocolError;
      break;
    case HttpResult::Kind::ConnectionError:
      out.status = web::Result::Status::ConnectionError;
      break;
    case HttpResult::Kind::TooLarge:
      out.status = web::Result::Status::DataProcessingError;
      break;
  }
  // An HTTP error such as 404 still counts as a complete download, while a lost connection or an
  // overrun cap does not.
  out.downloadComplete = r.kind == HttpResult::Kind::Success || r.kind == HttpResult::Kind::HttpError;
  out.bytes.assign(r.body.begin(), r.body.end());
  return out;
}

void Finish(const std::shared_ptr<web::Request::State>& state, web::Result result) {
  if (state->cancelled) return;
  state->done = true;
  state->result = std::move(result);
  // The callback is moved out before it runs, so it may call Cancel, which clears onDone, without
  // destroying itself. done is already set, so it can also read the request's result.
  if (auto done = std::move(state->onDone)) done(state->result);
}

}  // namespace

web::Request LocalWeb::Get(const std::string& url, std::function<void(const web::Result&)> onDone) {
  ++started_;
  web::Request request;
  auto state = std::make_shared<web::Request::State>();
  state->onDone = std::move(onDone);
  state->http = http_;
  request.state_ = state;
  // Failures found inside Get are posted like network answers, so the caller holds its Request
  // before onDone hears of them.
  auto fail = [state](std::string why) {
    web::Result r;
    r.error = std::move(why);
    Engine::Post([state, r] { Finish(state, r); });
  };
  if (url.empty()) {
    fail("no address");
    return request;
  }
  HttpRequest http;
  http.url = url;
  http.timeoutSeconds = settings_.timeoutSeconds;
  http.maxBytes = settings_.maxBytes;
  http.onDone = [state](HttpResult r) {
    Engine::Post([state, result = ToResult(std::move(r))]() mutable { Finish(state, std::move(result)); });
  };
  state->transfer = http_->Start(std::move(http));
  if (!state->transfer) fail("the app is stopping");
  return request;
}

}  // namespace wz::local

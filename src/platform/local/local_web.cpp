/*
 * Turns an address into a web::Request run by the HTTP client, and the client's HttpResult back
 * into a web::Result. The request's State is shared between the caller's Request, the finishing
 * tasks and the cancel hook. Success, failure and early refusal alike reach web::Request::Finish
 * through Engine::Post.
 */
#include "platform/local/local_web.h"

#include "platform/engine.h"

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
  // An HTTP error still brought a whole answer, so it counts as downloaded; a lost connection or a
  // body over the cap does not.
  out.downloadComplete = r.kind == HttpResult::Kind::Success || r.kind == HttpResult::Kind::HttpError;
  out.bytes.assign(r.body.begin(), r.body.end());
  return out;
}

}  // namespace

web::Request LocalWeb::Get(const std::string& url, std::function<void(const web::Result&)> onDone) {
  ++started_;
  auto state = std::make_shared<web::Request::State>();
  state->onDone = std::move(onDone);
  web::Request request(state);
  auto fail = [state](std::string why) {
    web::Result r;
    r.error = std::move(why);
    Engine::Post([state, r] { web::Request::Finish(state, r); });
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
    // The body is converted before posting, so the posted task only hands the result over.
    Engine::Post([state, result = ToResult(std::move(r))]() mutable {
      web::Request::Finish(state, std::move(result));
    });
  };
  // Zero means that no transfer was started, so the failure has to be posted here.
  const uint64_t transfer = http_->Start(std::move(http));
  if (!transfer) {
    fail("the app is stopping");
    return request;
  }
  // The client goes with its engine; a request kept longer cancels nothing.
  state->cancel = [client = std::weak_ptr<HttpClient>(http_), transfer] {
    if (auto c = client.lock()) c->Cancel(transfer);
  };
  return request;
}

}  // namespace wz::local

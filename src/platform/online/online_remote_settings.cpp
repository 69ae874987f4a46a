/*
 * Asks one HTTP server for the settings object and for whether it can be reached, and hands
 * results to callbacks through Engine::Post. InitializeServices has to take effect before
 * SignInAnonymously, which reports success only once initialized_ is set, while FetchSettings
 * looks at neither flag. A fetched answer is parsed in the request's onDone and then stored in
 * settings_ by a posted task, just before Completed calls the handlers. GetBool and GetInt read
 * whatever settings_ holds at that moment, an empty object until a fetch succeeds.
 */
#include "platform/online/online_remote_settings.h"

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/online/server_answers.h"

namespace wz::online {

using remote_settings::FetchResponse;

// Trailing slashes go because each path below starts with one: "host//" becomes "host", so the
// probe asks for "host/healthz".
OnlineRemoteSettings::OnlineRemoteSettings(std::string server, double timeoutSeconds, double probeTimeoutSeconds,
                                           std::shared_ptr<HttpClient> http)
    : server_(std::move(server)),
      timeoutSeconds_(timeoutSeconds),
      probeTimeoutSeconds_(probeTimeoutSeconds),
      http_(std::move(http)) {
  while (!server_.empty() && server_.back() == '/') server_.pop_back();
}

namespace {
// Any answer, a 503 of a server whose database is away included.
bool ServerAnswered(const HttpResult& r) { return r.kind != HttpResult::Kind::ConnectionError; }
// ServerAnswered looks only at the kind of result and never at the body, so a small limit is
// enough.
constexpr size_t kProbeBytes = 4096;
}  // namespace

// Waits for the result on the calling thread, unlike ProbeInternet, which hands its answer to a
// callback.
bool OnlineRemoteSettings::CheckInternet() {
  return ServerAnswered(http_->Fetch(server_ + "/healthz", probeTimeoutSeconds_, kProbeBytes));
}

void OnlineRemoteSettings::ProbeInternet(std::function<void(bool)> done) {
  HttpRequest request;
  request.url = server_ + "/healthz";
  request.timeoutSeconds = probeTimeoutSeconds_;
  request.maxBytes = kProbeBytes;
  remote_settings::StartProbe(*http_, std::move(request), ServerAnswered, std::move(done));
}

void OnlineRemoteSettings::InitializeServices(std::function<void(bool)> done) {
  Engine::Post([this, done = std::move(done)] {
    initialized_ = true;
    if (done) done(true);
  });
}

void OnlineRemoteSettings::SignInAnonymously(std::function<void(bool)> done) {
  // The settings need no account: signed in once started.
  Engine::Post([this, done = std::move(done)] {
    // Read when the task runs, not when it is posted, so an initialization that has run by then
    // counts. Without one, done gets false.
    signedIn_ = initialized_;
    if (done) done(signedIn_);
  });
}

void OnlineRemoteSettings::AddFetchCompletedHandler(std::function<void(const FetchResponse&)> handler) {
  if (handler) handlers_.push_back(std::move(handler));
}

void OnlineRemoteSettings::FetchSettings(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes) {
  if (!userAttributes.is_object() || !appAttributes.is_object()) {
    // Posted rather than called at once, so handlers never run inside the caller's own
    // FetchSettings call.
    Engine::Post([this] { Completed({FetchResponse::Status::Failed, "the attributes are not JSON objects"}); });
    return;
  }
  HttpRequest request;
  request.url = server_ + "/v1/settings";
  request.timeoutSeconds = timeoutSeconds_;
  request.maxBytes = 64 * 1024;
  request.headers = {"Accept: application/json"};
  request.onDone = [this](HttpResult r) {
    auto settings = std::make_shared<nlohmann::json>();
    FetchResponse response{FetchResponse::Status::Failed, r.error};
    if (r.kind == HttpResult::Kind::Success) {
      std::string why;
      if (auto read = ReadSettings(r.body, why)) {
        *settings = std::move(*read);
        response.status = FetchResponse::Status::Success;
      } else {
        response.error = "the server's answer " + why + "; it is refused";
      }
    }
    // The members are touched only inside the posted task. A refused answer leaves settings_ as it
    // was, and the handlers hear of the failure.
    Engine::Post([this, settings, response] {
      if (response.status == FetchResponse::Status::Success) settings_ = std::move(*settings);
      Completed(response);
    });
    // Counted after the post, so whoever sees the new number knows that the completion is already
    // queued.
    ++fetchesAnswered_;
  };
  if (!http_->Start(std::move(request)))
    Engine::Post([this] { Completed({FetchResponse::Status::Failed, "the app is stopping"}); });
}

void OnlineRemoteSettings::Completed(const FetchResponse& response) {
  if (response.status == FetchResponse::Status::Failed)
    log::Warning("Remote settings: the fetch from {} failed ({})", server_, response.error);
  // A copy, because a handler may add another one while the loop runs, which could move the
  // vector's storage. The added handler is first called for the next completion.
  auto handlers = handlers_;
  for (auto& h : handlers) h(response);
}

bool OnlineRemoteSettings::GetBool(const std::string& key, bool defaultValue) const {
  return remote_settings::BoolIn(settings_, key, defaultValue);
}

int OnlineRemoteSettings::GetInt(const std::string& key, int defaultValue) const {
  return remote_settings::IntIn(settings_, key, defaultValue);
}

}  // namespace wz::online

/*
 * Fetches a JSON object of settings over HTTP and answers lookups from the last one that arrived
 * in order. The answer is parsed on the HTTP thread and posted to the main thread, where settings_
 * is replaced before the handlers run. A failed fetch leaves settings_ alone, so lookups go on
 * giving the earlier values. Start-up and sign-in are answered through posted calls too, and a
 * sign-in succeeds only once the start has.
 */
#include "platform/local/local_remote_settings.h"

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/log.h"

namespace wz::local {

using remote_settings::FetchResponse;

LocalRemoteSettings::LocalRemoteSettings(StandInSettings::RemoteSettings settings,
                                         std::shared_ptr<HttpClient> http)
    : config_(std::move(settings)), http_(std::move(http)) {}

namespace {
// Only whether the probe's page opens matters.
bool PageOpened(const HttpResult& r) {
  // A page over the cap did open, so it counts as a connection: one of 100,000 bytes passes the
  // limit of 65,536 and still gives true.
  return r.kind == HttpResult::Kind::Success || r.kind == HttpResult::Kind::TooLarge;
}
// A small cap keeps the probe short.
constexpr size_t kProbeBytes = 64 * 1024;
}  // namespace

// Holds up the caller until the fetch ends, whereas ProbeInternet reports through `done`. Without
// a probe address no request is made.
bool LocalRemoteSettings::CheckInternet() {
  if (config_.probeUrl.empty()) return false;
  return PageOpened(http_->Fetch(config_.probeUrl, config_.probeTimeoutSeconds, kProbeBytes));
}

void LocalRemoteSettings::ProbeInternet(std::function<void(bool)> done) {
  if (config_.probeUrl.empty()) {
    // Runs before ProbeInternet returns, so the caller must be ready for the answer by the time it
    // asks.
    if (done) done(false);
    return;
  }
  HttpRequest request;
  request.url = config_.probeUrl;
  request.timeoutSeconds = config_.probeTimeoutSeconds;
  request.maxBytes = kProbeBytes;
  remote_settings::StartProbe(*http_, std::move(request), PageOpened, std::move(done));
}

void LocalRemoteSettings::InitializeServices(std::function<void(bool)> done) {
  Engine::Post([this, done = std::move(done)] {
    initialized_ = config_.start == Outcome::Success;
    if (done) done(initialized_);
  });
}

void LocalRemoteSettings::SignInAnonymously(std::function<void(bool)> done) {
  // initialized_ is read when the posted call runs, not when the sign-in is asked, so what counts
  // is whether the start's answer has run by then.
  Engine::Post([this, done = std::move(done)] {
    // The account is the service's: it needs the service started first.
    signedIn_ = initialized_;
    if (done) done(signedIn_);
  });
}

void LocalRemoteSettings::AddFetchCompletedHandler(std::function<void(const FetchResponse&)> handler) {
  if (handler) handlers_.push_back(std::move(handler));
}

void LocalRemoteSettings::FetchSettings(const nlohmann::json& userAttributes,
                                        const nlohmann::json& appAttributes) {
  ++fetchesStarted_;
  if (!userAttributes.is_object() || !appAttributes.is_object()) {
    Engine::Post([this] {
      Completed({FetchResponse::Status::Failed, "the attributes are not JSON objects"});
    });
    return;
  }
  if (config_.url.empty()) {
    // Offline is the ordinary case on the desktop: it fails without a warning.
    Engine::Post([this] {
      CallHandlers({FetchResponse::Status::Failed, "offline: no settings address is set"});
    });
    return;
  }
  HttpRequest request;
  request.url = config_.url;
  request.timeoutSeconds = config_.fetchTimeoutSeconds;
  request.maxBytes = config_.maxBytes;
  // Parsed on the HTTP thread; the main thread only takes the result.
  request.onDone = [this](HttpResult r) {
    // Shared, so that copying the posted function does not copy the whole document.
    auto settings = std::make_shared<nlohmann::json>();
    FetchResponse response{FetchResponse::Status::Failed, r.error};
    if (r.kind == HttpResult::Kind::Success) {
      response.error = ReadAnswer(r.body, *settings);
      if (response.error.empty()) response.status = FetchResponse::Status::Success;
    }
    Engine::Post([this, settings, response] {
      // Replaced before Completed, so a handler that looks up a value already gets the new one.
      if (response.status == FetchResponse::Status::Success) settings_ = std::move(*settings);
      Completed(response);
    });
    ++fetchesAnswered_;
  };
  // A request that is not taken on is answered from here, so the handlers still hear of this
  // fetch.
  if (!http_->Start(std::move(request)))
    Engine::Post([this] { Completed({FetchResponse::Status::Failed, "the app is stopping"}); });
}

// Returns the reason for a failure, or an empty text for success, which the caller tests. Valid
// JSON is not enough: [1, 2] parses but is refused. On failure `settings` is left as an empty
// object.
std::string LocalRemoteSettings::ReadAnswer(const std::string& body, nlohmann::json& settings) {
  std::string why;
  settings = json::Parse(body, &why);
  if (settings.is_discarded()) {
    settings = nlohmann::json::object();
    return "the answer " + why;
  }
  if (!settings.is_object()) {
    settings = nlohmann::json::object();
    return "the answer is not a JSON object";
  }
  return "";
}

void LocalRemoteSettings::Completed(const FetchResponse& response) {
  if (response.status == FetchResponse::Status::Failed)
    log::Warning("Remote settings: the fetch failed ({})", response.error);
  CallHandlers(response);
}

void LocalRemoteSettings::CallHandlers(const FetchResponse& response) {
  // A handler may add handlers: those hear the next fetch.
  auto handlers = handlers_;
  // Runs over the copy, since a handler added to handlers_ during the loop could move its storage.
  for (auto& h : handlers) h(response);
}

bool LocalRemoteSettings::GetBool(const std::string& key, bool defaultValue) const {
  return remote_settings::BoolIn(settings_, key, defaultValue);
}

int LocalRemoteSettings::GetInt(const std::string& key, int defaultValue) const {
  return remote_settings::IntIn(settings_, key, defaultValue);
}

}  // namespace wz::local

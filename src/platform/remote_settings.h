#pragma once
// The remote-settings service: a settings object fetched from the network
// (read-only values by key), with the internet check the game asks first.
// Answers come back on the main thread. The functions below go to the running
// engine's client, which its host gives (remote_settings::Service). On the
// desktop it is a stand-in: the object is fetched from "remoteSettings.url" and the check
// probes "remoteSettings.probeUrl" (both empty by default: offline, nothing is
// sent anywhere).
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/http.h"
#include "platform/json.h"

namespace wz::remote_settings {

struct FetchResponse {
  enum class Status { Success, Failed } status = Status::Failed;
  std::string error;  // why it failed, for the log
};

// Blocks the caller while it probes a web page: true when the page could be
// opened and read. Bounded by a short time limit; false on any failure, and
// at once when no page to probe is set. A host whose main thread cannot wait
// (a browser) answers false: ProbeInternet is the check that works anywhere.
bool CheckInternet();
// The same probe without blocking: `done(online)` runs on the main thread in
// a later frame, within the probe's time limit, or at once, inside the call,
// when no page to probe is set.
void ProbeInternet(std::function<void(bool online)> done);
// Starts the service; `done(ok)` runs on the main thread in a later frame.
void InitializeServices(std::function<void(bool ok)> done);
// The service holds a signed-in account.
bool IsSignedIn();
// Signs an anonymous account in; `done(ok)` runs on the main thread later.
void SignInAnonymously(std::function<void(bool ok)> done);
// `handler` runs on the main thread once for every fetch that ends, whether
// it brought settings or failed (the settings then stay as they were).
void AddFetchCompletedHandler(std::function<void(const FetchResponse&)> handler);
// Starts a fetch of the app's settings with the user's and the app's
// attributes (JSON objects; empty objects send no targeting).
void FetchSettings(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes);
// The whole current settings object as JSON text ("{}" before a fetch brought one).
std::string SettingsJson();
// The value under `key`, or `defaultValue` when the key is missing or holds
// another type (an int must be a whole number in the int range).
bool GetBool(const std::string& key, bool defaultValue);
int GetInt(const std::string& key, int defaultValue);

// What a host gives for remote settings: the requests above, one for one.
class Service {
 public:
  virtual ~Service() = default;
  virtual bool CheckInternet() = 0;
  virtual void ProbeInternet(std::function<void(bool online)> done) = 0;
  virtual void InitializeServices(std::function<void(bool ok)> done) = 0;
  virtual bool IsSignedIn() const = 0;
  virtual void SignInAnonymously(std::function<void(bool ok)> done) = 0;
  virtual void AddFetchCompletedHandler(std::function<void(const FetchResponse&)> handler) = 0;
  virtual void FetchSettings(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes) = 0;
  virtual std::string SettingsJson() const = 0;
  virtual bool GetBool(const std::string& key, bool defaultValue) const = 0;
  virtual int GetInt(const std::string& key, int defaultValue) const = 0;
};

// A client's asynchronous internet check: starts `request` on `http` and
// answers `done` on the main thread in a later frame with what `online`
// makes of the result (false when the client refuses the request).
void StartProbe(HttpClient& http, HttpRequest request, bool (*online)(const HttpResult&),
                std::function<void(bool online)> done);

// How every client reads a key of the settings it fetched: a value of
// another type, or an integer no int holds, gives the default.
inline bool BoolIn(const nlohmann::json& settings, const std::string& key, bool defaultValue) {
  auto it = settings.find(key);
  return it != settings.end() && it->is_boolean() ? it->get<bool>() : defaultValue;
}
inline int IntIn(const nlohmann::json& settings, const std::string& key, int defaultValue) {
  auto it = settings.find(key);
  if (it == settings.end() || !it->is_number_integer()) return defaultValue;
  return json::Whole<int>(*it).value_or(defaultValue);
}

}  // namespace wz::remote_settings

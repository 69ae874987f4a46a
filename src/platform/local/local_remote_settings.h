#pragma once
// The desktop remote-settings service (see remote_settings.h): the settings
// object comes from "remoteSettings.url" over libcurl on the HTTP thread, the
// internet check is a real blocking probe of "remoteSettings.probeUrl".
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/local/stand_in_settings.h"
#include "platform/remote_settings.h"

namespace wz::local {

class HttpWorker;

class LocalRemoteSettings {
 public:
  LocalRemoteSettings(StandInSettings::RemoteSettings settings, std::shared_ptr<HttpWorker> http);

  bool CheckInternet();
  void InitializeServices(std::function<void(bool)> done);
  bool IsSignedIn() const { return signedIn_; }
  void SignInAnonymously(std::function<void(bool)> done);
  void AddFetchCompletedHandler(std::function<void(const remote_settings::FetchResponse&)> handler);
  void FetchSettings(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes);
  std::string SettingsJson() const { return settings_.dump(); }
  bool GetBool(const std::string& key, bool defaultValue) const;
  int GetInt(const std::string& key, int defaultValue) const;

  // The answer's body as the settings object: empty when taken, else why it
  // was refused (then `settings` is an empty object). Any body gives one or
  // the other; the HTTP thread calls it on every answer.
  static std::string ReadAnswer(const std::string& body, nlohmann::json& settings);

  StandInSettings::RemoteSettings& config() { return config_; }
  int fetchesStarted() const { return fetchesStarted_; }
  // Any thread: fetches whose answer has come over the network and is handed
  // to the main thread (a test can then run the one frame that applies it).
  int fetchesAnswered() const { return fetchesAnswered_; }

 private:
  void Completed(const remote_settings::FetchResponse& response);
  void CallHandlers(const remote_settings::FetchResponse& response);

  StandInSettings::RemoteSettings config_;
  std::shared_ptr<HttpWorker> http_;
  bool initialized_ = false, signedIn_ = false;
  nlohmann::json settings_ = nlohmann::json::object();
  std::vector<std::function<void(const remote_settings::FetchResponse&)>> handlers_;
  int fetchesStarted_ = 0;
  std::atomic<int> fetchesAnswered_{0};
};

}  // namespace wz::local

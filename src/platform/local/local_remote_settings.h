#pragma once
// The desktop remote-settings service (see remote_settings.h): the settings
// object comes from "remoteSettings.url" over the host's HTTP client, the
// internet check is a real probe of "remoteSettings.probeUrl" through the
// same client (a blocking one, or one answered in a later frame).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http.h"
#include "platform/stand_in_settings.h"
#include "platform/remote_settings.h"

namespace wz::local {

class LocalRemoteSettings final : public remote_settings::Service {
 public:
  LocalRemoteSettings(StandInSettings::RemoteSettings settings, std::shared_ptr<HttpClient> http);

  bool CheckInternet() override;
  void ProbeInternet(std::function<void(bool online)> done) override;
  void InitializeServices(std::function<void(bool)> done) override;
  bool IsSignedIn() const override { return signedIn_; }
  void SignInAnonymously(std::function<void(bool)> done) override;
  void AddFetchCompletedHandler(std::function<void(const remote_settings::FetchResponse&)> handler) override;
  void FetchSettings(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes) override;
  std::string SettingsJson() const override { return settings_.dump(); }
  bool GetBool(const std::string& key, bool defaultValue) const override;
  int GetInt(const std::string& key, int defaultValue) const override;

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
  std::shared_ptr<HttpClient> http_;
  bool initialized_ = false, signedIn_ = false;
  nlohmann::json settings_ = nlohmann::json::object();
  std::vector<std::function<void(const remote_settings::FetchResponse&)>> handlers_;
  int fetchesStarted_ = 0;
  std::atomic<int> fetchesAnswered_{0};
};

}  // namespace wz::local

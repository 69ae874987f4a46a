#pragma once
// The remote-settings client of our own server (see remote_settings.h): the
// settings object is GET /v1/settings, the internet check asks /healthz
// (any answer at all means the server can be reached). A settings answer
// that is not an object of booleans and whole numbers is refused with one
// log line, and the settings stay as they were.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http.h"
#include "platform/remote_settings.h"

namespace wz::online {

class OnlineRemoteSettings final : public remote_settings::Service {
 public:
  OnlineRemoteSettings(std::string server, double timeoutSeconds, double probeTimeoutSeconds,
                       std::shared_ptr<HttpClient> http);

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

  // Any thread: fetches whose answer has come and is handed to the main thread.
  int fetchesAnswered() const { return fetchesAnswered_; }

 private:
  void Completed(const remote_settings::FetchResponse& response);

  std::string server_;
  double timeoutSeconds_, probeTimeoutSeconds_;
  std::shared_ptr<HttpClient> http_;
  bool initialized_ = false, signedIn_ = false;
  nlohmann::json settings_ = nlohmann::json::object();
  std::vector<std::function<void(const remote_settings::FetchResponse&)>> handlers_;
  std::atomic<int> fetchesAnswered_{0};
};

}  // namespace wz::online

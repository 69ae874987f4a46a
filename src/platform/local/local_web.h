#pragma once
// Web requests on the desktop: the host's HTTP client (libcurl on its own
// thread), with the cap and time limit of the stand-in settings' "web"
// section.
#include <memory>

#include "platform/http.h"
#include "platform/stand_in_settings.h"
#include "platform/web.h"

namespace wz::local {

class LocalWeb final : public web::Service {
 public:
  LocalWeb(StandInSettings::Web settings, std::shared_ptr<HttpClient> http)
      : settings_(settings), http_(std::move(http)) {}
  web::Request Get(const std::string& url, std::function<void(const web::Result&)> onDone) override;
  StandInSettings::Web& settings() { return settings_; }
  int requestsStarted() const { return started_; }

 private:
  StandInSettings::Web settings_;
  std::shared_ptr<HttpClient> http_;
  int started_ = 0;
};

}  // namespace wz::local

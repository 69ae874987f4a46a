#pragma once
// Web requests on the desktop: libcurl on the stand-ins' HTTP thread, with
// the cap and time limit of the stand-in settings' "web" section.
#include <memory>

#include "platform/local/stand_in_settings.h"
#include "platform/web.h"

namespace wz::local {

class HttpWorker;

class LocalWeb {
 public:
  LocalWeb(StandInSettings::Web settings, std::shared_ptr<HttpWorker> http)
      : settings_(settings), http_(std::move(http)) {}
  web::Request Get(const std::string& url, std::function<void(const web::Result&)> onDone);
  StandInSettings::Web& settings() { return settings_; }
  int requestsStarted() const { return started_; }

 private:
  StandInSettings::Web settings_;
  std::shared_ptr<HttpWorker> http_;
  int started_ = 0;
};

}  // namespace wz::local

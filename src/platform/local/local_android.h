#pragma once
// The desktop stand-in of the Android-side components (see android.h): the
// installed packages and the services-availability status come from
// "android.installedPackages" and "android.servicesStatus"; store pages open
// in the desktop's browser, or are only recorded when headless.
#include <string>
#include <vector>

#include "platform/android.h"
#include "platform/stand_in_settings.h"

namespace wz::local {

class LocalAndroid final : public android::Service {
 public:
  LocalAndroid(StandInSettings::Android settings, bool headless)
      : settings_(std::move(settings)), headless_(headless) {}
  std::string ActivityName() const override;
  std::string InstalledAppsClassText() const override;
  bool IsInstalled(const std::string& packageId) const override;
  int ServicesStatus() const override { return settings_.servicesStatus; }
  bool OpenStorePage(const std::string& url) override;

  StandInSettings::Android& settings() { return settings_; }
  const std::vector<std::string>& openedUrls() const { return opened_; }

 private:
  StandInSettings::Android settings_;
  bool headless_;
  std::vector<std::string> opened_;
};

}  // namespace wz::local

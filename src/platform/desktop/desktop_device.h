#pragma once
// The device facts on the desktop (see device.h): the model from the
// machine's firmware description, the operating system from the kernel and
// the distribution, either replaced by "device.model" and "device.os".
#include <string>

#include "platform/device.h"
#include "platform/stand_in_settings.h"

namespace wz::desktop {

class DesktopDevice final : public device::Service {
 public:
  explicit DesktopDevice(local::StandInSettings::Device settings) : settings_(std::move(settings)) {}
  std::string Model() const override;
  std::string OperatingSystem() const override;

 private:
  local::StandInSettings::Device settings_;
};

}  // namespace wz::desktop

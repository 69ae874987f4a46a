#pragma once
// The device facts on the desktop (see device.h): the model from the
// machine's firmware description, the operating system from the kernel and
// the distribution, either replaced by "device.model" and "device.os".
#include <string>

#include "platform/device.h"
#include "platform/stand_in_settings.h"

namespace wz::local {

class LocalDevice final : public device::Service {
 public:
  explicit LocalDevice(StandInSettings::Device settings) : settings_(std::move(settings)) {}
  std::string Model() const override;
  std::string OperatingSystem() const override;

 private:
  StandInSettings::Device settings_;
};

}  // namespace wz::local

#pragma once
// Facts about the device the game runs on, as the platform reports them. On
// the desktop the model comes from the machine's firmware description and the
// operating-system text from the kernel and the distribution; the stand-in
// settings ("device.model", "device.os") can replace either, so a tester can
// play on any device. The functions go to the running engine's host
// (device::Service).
#include <string>

namespace wz::device {

// The device's model text ("Standard PC (Q35 + ICH9, 2009)", a phone's maker
// and model).
std::string Model();
// The operating-system description ("Linux 6.1.0-18-amd64 (Debian GNU/Linux
// 12 (bookworm)) x86_64"; on a phone it names the system's API level).
std::string OperatingSystem();

// What a host gives for the device facts.
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string Model() const = 0;
  virtual std::string OperatingSystem() const = 0;
};

}  // namespace wz::device

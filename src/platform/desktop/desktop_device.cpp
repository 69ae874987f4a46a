/*
 * Describes the computer as two texts, its model and its operating system. A non-empty value in
 * settings_ wins; otherwise the text is put together from system files and uname again on each
 * call, with "unknown" when uname is needed and fails.
 */
#include "platform/desktop/desktop_device.h"

#include <sys/utsname.h>

#include <fstream>
#include <string>

namespace wz::desktop {
namespace {

// A file that cannot be opened gives an empty line, which callers take as "no value".
std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// PRETTY_NAME of os-release, without its quotes.
std::string Distribution() {
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string v = line.substr(12);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
    return v;
  }
  return "";
}

std::string PlatformModel() {
  std::string vendor = FirstLine("/sys/class/dmi/id/sys_vendor");
  std::string product = FirstLine("/sys/class/dmi/id/product_name");
  // With one name missing the other stands alone, so no stray space is left.
  std::string model = vendor.empty() ? product : product.empty() ? vendor : vendor + " " + product;
  if (!model.empty()) return model;
  utsname u{};
  return uname(&u) == 0 ? std::string(u.machine) : "unknown";
}

std::string PlatformOperatingSystem() {
  utsname u{};
  if (uname(&u) != 0) return "unknown";
  std::string text = std::string(u.sysname) + " " + u.release;
  // Without a distribution name the brackets go too, leaving system, release and machine.
  if (std::string d = Distribution(); !d.empty()) text += " (" + d + ")";
  return text + " " + u.machine;
}

}  // namespace

std::string DesktopDevice::Model() const {
  return settings_.model.empty() ? PlatformModel() : settings_.model;
}

std::string DesktopDevice::OperatingSystem() const {
  return settings_.operatingSystem.empty() ? PlatformOperatingSystem() : settings_.operatingSystem;
}

}  // namespace wz::desktop

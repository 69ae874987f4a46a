// The application services: the platform's part goes to the engine's host.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/host.h"

namespace wz {

void App::SetScreenNeverSleeps(bool on) { Engine::Get().host().SetScreenNeverSleeps(on); }

std::string App::SystemLanguage() const {
  if (!systemLanguageOverride_.empty()) return systemLanguageOverride_;
  std::string code = Engine::Get().host().SystemLanguage();
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  return code;
}

namespace {
std::string& AppLanguageCode() {
  static std::string code;
  return code;
}

// Where this process's clock starts: the kernel's start time of the process
// (field 22 of /proc/self/stat, clock ticks since boot), else the moment
// this file's statics were set up.
const auto kLoaded = std::chrono::steady_clock::now();

double ProcessStartSinceBoot() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name in field 2 may hold blanks and brackets: count from its last ')'.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i)
    if (i == 22) return double(std::stoull(field)) / double(sysconf(_SC_CLK_TCK));
  return -1;
}

}  // namespace

void App::SetAppLanguage(std::string code) { AppLanguageCode() = std::move(code); }

const std::string& App::AppLanguage() { return AppLanguageCode(); }

double App::SecondsSinceProcessStart() {
  static const double started = ProcessStartSinceBoot();
  timespec now{};
  if (started >= 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0)
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - started;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kLoaded).count();
}

bool App::OpenURL(const std::string& url) {
  Host& host = Engine::Get().host();
  if (!host.showsURLs()) {
    openedURLs_.push_back(url);
    return true;
  }
  return host.OpenURL(url);
}

}  // namespace wz

// The stand-ins' settings file (settings.json in the data folder, or
// --stand-ins FILE), read as the engine reads it at start. Whatever the file
// holds, every value the stand-ins then run on lies in its documented range.
#include <cmath>

#include "platform/local/stand_in_settings.h"
#include "support/fuzz_support.h"

namespace {

using wz::local::StandInSettings;

void InRange(double v, double min, double max, const char* key) {
  fuzz::Check(std::isfinite(v) && v >= min && v <= max, std::string(key) + " is out of its range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int quiet = (fuzz::QuietLog(), 0);
  (void)quiet;
  static const std::string path = fuzz::Scratch() + "/" + StandInSettings::FILE_NAME;
  fuzz::WriteFile(path, fuzz::Text(data, size));
  const StandInSettings s = StandInSettings::Load(path, true);

  constexpr double kDay = 24 * 3600;
  InRange(s.ads.loadSeconds, 0, kDay, "ads.loadSeconds");
  InRange(s.ads.fillRate, 0, 1, "ads.fillRate");
  InRange(s.ads.closeButtonSeconds, 0, kDay, "ads.closeButtonSeconds");
  InRange(s.ads.videoSeconds, 0, kDay, "ads.videoSeconds");
  InRange(s.ads.headlessCloseSeconds, 0, kDay, "ads.headlessCloseSeconds");
  InRange(s.remoteSettings.probeTimeoutSeconds, 0.05, 10, "remoteSettings.probeTimeoutSeconds");
  InRange(s.remoteSettings.fetchTimeoutSeconds, 0.05, 600, "remoteSettings.fetchTimeoutSeconds");
  InRange(double(s.remoteSettings.maxBytes), 1, double(1LL << 31), "remoteSettings.maxBytes");
  InRange(s.store.answerSeconds, 0, kDay, "store.answerSeconds");
  InRange(s.web.timeoutSeconds, 0.05, 600, "web.timeoutSeconds");
  InRange(double(s.web.maxBytes), 1, double(1LL << 31), "web.maxBytes");
  InRange(s.android.servicesStatus, -1000, 1000, "android.servicesStatus");
  InRange(s.gamesServices.latencySeconds, 0, 60, "gamesServices.latencySeconds");
  fuzz::Check(!s.gamesServices.account.empty(), "gamesServices.account is empty");
  return 0;
}

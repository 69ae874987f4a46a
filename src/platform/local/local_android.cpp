/*
 * Answers questions about the Android side from the settings, and hands store addresses to the
 * engine's OpenURL or, when headless, only notes them.
 */
#include "platform/local/local_android.h"

#include <algorithm>

#include "platform/android.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace wz::local {

bool LocalAndroid::IsInstalled(const std::string& packageId) const {
  const auto& list = settings_.installedPackages;
  return std::find(list.begin(), list.end(), packageId) != list.end();
}

std::string LocalAndroid::ActivityName() const { return "wobble.desktop.Activity"; }

std::string LocalAndroid::InstalledAppsClassText() const { return "class wobble.desktop.InstalledApps"; }

bool LocalAndroid::OpenStorePage(const std::string& url) {
  // Noted ahead of the headless check, so openedUrls() lists the address either way, whatever
  // OpenURL returns.
  opened_.push_back(url);
  if (headless_) {
    log::Info("Store page (not opened in a headless run): {}", url);
    return true;
  }
  return Engine::Get().OpenURL(url);
}

}  // namespace wz::local

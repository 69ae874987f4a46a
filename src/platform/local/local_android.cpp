/*
 * Backs the Android calls of the desktop build with the LocalAndroid that local::Current() holds,
 * so package checks and the services status come from settings. The installed-apps plugin is one
 * shared instance, and it has to be given a valid activity through SetContext before it answers.
 */
#include "platform/local/local_android.h"

#include <algorithm>

#include "platform/android.h"
#include "platform/engine.h"
#include "platform/local/stand_ins.h"
#include "platform/log.h"

namespace wz::local {

bool LocalAndroid::IsInstalled(const std::string& packageId) const {
  const auto& list = settings_.installedPackages;
  return std::find(list.begin(), list.end(), packageId) != list.end();
}

// The address is recorded before the headless check, so openedUrls() lists it in both modes; a
// headless run then reports success without opening a browser.
bool LocalAndroid::OpenStorePage(const std::string& url) {
  opened_.push_back(url);
  if (headless_) {
    log::Info("Store page (not opened in a headless run): {}", url);
    return true;
  }
  return Engine::Get().OpenURL(url);
}

}  // namespace wz::local

namespace wz::android {

Activity CurrentActivity() {
  Activity a;
  a.name_ = "wobble.desktop.Activity";
  return a;
}

InstalledAppsPlugin& InstalledAppsPlugin::Instance() {
  static InstalledAppsPlugin plugin;
  return plugin;
}

std::string InstalledAppsPlugin::ClassText() { return "class wobble.desktop.InstalledApps"; }

void InstalledAppsPlugin::SetContext(const Activity& activity) { context_ = activity; }

// Without a valid activity the answer is false even for a package listed as installed.
bool InstalledAppsPlugin::AppInstalledOrNot(const std::string& packageId) const {
  if (!context_.valid()) {
    log::Error("The installed-apps query was asked before it was given the activity");
    return false;
  }
  return local::Current().android().IsInstalled(packageId);
}

int IsServicesAvailable(const Activity&) { return local::Current().android().ServicesStatus(); }

bool OpenStorePage(const std::string& url) { return local::Current().android().OpenStorePage(url); }

}  // namespace wz::android

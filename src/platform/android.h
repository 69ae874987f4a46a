#pragma once
// The phone's Android-side components the game reaches: the running
// activity, an installed-apps query and the system's services-availability
// query, and the store page opener. The functions below go to the running
// engine's bridge, which its host gives (android::Service). On the desktop
// they are stand-ins whose answers come from the stand-in settings' "android"
// section.
#include <string>

namespace wz::android {

// The app's running activity (an opaque handle; its text names it).
class Activity {
 public:
  std::string ToString() const { return name_; }
  bool valid() const { return !name_.empty(); }

 private:
  friend Activity CurrentActivity();
  std::string name_;
};

Activity CurrentActivity();

// The installed-apps query: one instance, told the activity before it is asked.
class InstalledAppsPlugin {
 public:
  static InstalledAppsPlugin& Instance();
  // The text form of the plugin's class (for the log).
  static std::string ClassText();
  void SetContext(const Activity& activity);
  // True when the package `packageId` is installed; false before SetContext.
  bool AppInstalledOrNot(const std::string& packageId) const;

 private:
  Activity context_;
};

// The services-availability status for `activity`: 0 when the services are
// available, any other value names why not.
int IsServicesAvailable(const Activity& activity);

// Opens `url` with the platform's opener (the store app or the browser).
// Headless runs record the address instead of opening it. False when nothing
// could open it.
bool OpenStorePage(const std::string& url);

// What a host gives for the Android side.
class Service {
 public:
  virtual ~Service() = default;
  // The text of the running activity (a handle's text on a phone).
  virtual std::string ActivityName() const = 0;
  // The text form of the installed-apps query's class.
  virtual std::string InstalledAppsClassText() const = 0;
  virtual bool IsInstalled(const std::string& packageId) const = 0;
  virtual int ServicesStatus() const = 0;
  virtual bool OpenStorePage(const std::string& url) = 0;
};

}  // namespace wz::android

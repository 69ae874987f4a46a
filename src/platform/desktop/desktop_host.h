#pragma once
// The desktop's hosts: a window (SDL's window, renderer and mixer) and the
// headless run (an off-screen software renderer when a picture is wanted, a
// silent device), both with lanes on threads, the libcurl HTTP client and
// the local stand-ins for the phone's services (local/).
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/host.h"
#include "platform/http.h"
#include "platform/render.h"
#include "platform/tasks.h"

namespace wz {
class SdlWindow;
namespace local {
class StandIns;
}
}  // namespace wz

namespace wz::desktop {
class DesktopDevice;
}

namespace wz::desktop {

// What the window and the headless run share.
class DesktopHost : public Host {
 public:
  ~DesktopHost() override;

  std::string DefaultDataFolder() override;
  Executor& executor() override { return *executor_; }
  AppWindow* window() override;
  Renderer* renderer() override { return renderer_.get(); }
  AudioDevice& audio() override { return *audio_; }
  const Services& services() const override { return services_; }
  void SetScreenNeverSleeps(bool on) override;
  std::string SystemLanguage() const override;
  void Tick() override;
  void KeepInStep(bool advertsCloseThemselves) override;
  void Stop() override;

  // The window (none headless) and the stand-ins (once open), for tests.
  SdlWindow* sdlWindow() { return window_.get(); }
  local::StandIns& standIns() { return *standIns_; }

 protected:
  // Lanes on threads and libcurl, unless told otherwise (a test runs the
  // headless host on lanes without threads).
  DesktopHost(std::unique_ptr<Executor> executor, std::shared_ptr<HttpClient> http);
  // The stand-ins, and the services they give.
  void OpenServices(const HostStart& start);

  // In the order they go last to first: the stand-ins first, the window after
  // the renderer that draws into it.
  std::unique_ptr<Executor> executor_;
  std::shared_ptr<HttpClient> http_;
  std::unique_ptr<SdlWindow> window_;
  std::unique_ptr<AudioDevice> audio_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<local::StandIns> standIns_;
  std::unique_ptr<DesktopDevice> device_;
  Services services_;
};

// The game in a window: its events, full screen and icon, frames paced by
// vsync or the target frame rate.
class WindowHost final : public DesktopHost {
 public:
  WindowHost();
  WindowHost(std::unique_ptr<Executor> executor, std::shared_ptr<HttpClient> http)
      : DesktopHost(std::move(executor), std::move(http)) {}
  void Open(const HostStart& start) override;
  bool OpenURL(const std::string& url) override;
  bool showsURLs() const override { return true; }
  int Run(Engine& engine, const std::string& firstScene) override;
};

// The game with no window, on the virtual clock the caller advances; draws
// only when a picture is asked for, plays no sound, opens no browser.
class HeadlessHost final : public DesktopHost {
 public:
  HeadlessHost();
  HeadlessHost(std::unique_ptr<Executor> executor, std::shared_ptr<HttpClient> http)
      : DesktopHost(std::move(executor), std::move(http)) {}
  void Open(const HostStart& start) override;
  bool OpenURL(const std::string&) override { return true; }
  bool showsURLs() const override { return false; }
  int Run(Engine& engine, const std::string& firstScene) override;
};

}  // namespace wz::desktop

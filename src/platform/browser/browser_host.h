#pragma once
// The browser's host: the game in a web page (web/page), built with
// emscripten, with no thread of its own.
//
//  - frames: the browser's animation frames (emscripten's main loop on
//    requestAnimationFrame) hand the engine one frame each, no more often
//    than the game's target rate; the page's display paces them, so there
//    is no sleeping;
//  - the window is the page's canvas, through SDL's emscripten video: the
//    canvas takes the page's size at the device's pixel density, the mouse
//    and the first finger are the pointer, as in the desktop window; the
//    page itself answers F11, Alt+Enter and the phone's Back key;
//  - drawing is SDL's renderer on WebGL; sound is SDL_mixer on the page's
//    audio context, which the page resumes on the first touch, click or key;
//  - lanes run on the main thread (MakeInlineExecutor): the file store's
//    writes at the start of the next frame, in the order given;
//  - the data folder is the page's store (/save, the file system over
//    IndexedDB that the page mounts and reads before the game starts): after
//    every frame that wrote a file, the page copies the changes into
//    IndexedDB in one transaction, so a tab closed at any moment keeps the
//    last copied state and a save cut short is finished from its journal at
//    the next visit, as on the desktop;
//  - web requests go through the browser's fetch (FetchClient); every
//    address is empty by default, as everywhere;
//  - the phone's services are the desktop's local stand-ins, their cloud in
//    the page's store.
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

namespace wz::browser {

class BrowserDevice;

class BrowserHost final : public Host {
 public:
  BrowserHost();
  ~BrowserHost() override;

  // The page's store, where web/page mounts it.
  std::string DefaultDataFolder() override;
  void PersistDataFolder() override;
  Executor& executor() override { return *executor_; }
  void Open(const HostStart& start) override;
  AppWindow* window() override;
  Renderer* renderer() override { return renderer_.get(); }
  AudioDevice& audio() override { return *audio_; }
  const Services& services() const override { return services_; }
  void SetScreenNeverSleeps(bool on) override;
  std::string SystemLanguage() const override;
  // A new tab (a pop-up blocker may refuse it: false).
  bool OpenURL(const std::string& url) override;
  bool showsURLs() const override { return true; }
  void Tick() override;
  void KeepInStep(bool advertsCloseThemselves) override;
  // Hands the frames to the browser and returns only when this host cannot
  // show the game: the page then runs them, and main's caller never goes on.
  int Run(Engine& engine, const std::string& firstScene) override;
  void Stop() override;

 private:
  static void FrameCallback(void* host);
  void RunFrame();
  // The engine quit (the player left): the last writes reach the store, the
  // sound stops and the page says goodbye.
  void Leave();

  std::unique_ptr<Executor> executor_;
  std::shared_ptr<HttpClient> http_;
  std::unique_ptr<SdlWindow> window_;
  std::unique_ptr<AudioDevice> audio_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<local::StandIns> standIns_;
  std::unique_ptr<BrowserDevice> device_;
  Services services_;
  Engine* engine_ = nullptr;
  double lastFrameMs_ = 0;          // the last frame the engine ran
  double lastCallMs_ = 0;           // the browser's last call
  double nextBeatMs_ = 0;           // when the target rate's next frame is due
  double displayMs_ = 1000.0 / 60;  // the display's frame time, as the calls come
  std::string pageLanguage_;
  bool left_ = false;
};

}  // namespace wz::browser

#include "platform/desktop/desktop_host.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/data_folder.h"
#include "platform/desktop/desktop_device.h"
#include "platform/desktop/frame_pacer.h"
#include "platform/engine.h"
#include "platform/headless/silent_device.h"
#include "platform/input.h"
#include "platform/local/local_ad_network.h"
#include "platform/local/local_android.h"
#include "platform/local/local_games_services.h"
#include "platform/local/local_remote_settings.h"
#include "platform/local/local_store.h"
#include "platform/local/local_web.h"
#include "platform/local/stand_ins.h"
#include "platform/log.h"
#include "platform/net/http_worker.h"
#include "platform/sdl/mixer_device.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_system.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/window_state.h"

namespace wz {

std::unique_ptr<Host> MakeHost(const EngineConfig& config) {
  if (config.headless) return std::make_unique<desktop::HeadlessHost>();
  return std::make_unique<desktop::WindowHost>();
}

}  // namespace wz

namespace wz::desktop {
namespace {
// With no assets folder the path stays relative to the working directory: "fonts" stays "fonts",
// while a folder "/opt/zoo" gives "/opt/zoo/fonts".
std::string AssetPath(const HostStart& start, const std::string& relative) {
  return start.assetsDir.empty() ? relative : start.assetsDir + "/" + relative;
}
}  // namespace

DesktopHost::DesktopHost(std::unique_ptr<Executor> executor, std::shared_ptr<HttpClient> http)
    : executor_(std::move(executor)), http_(std::move(http)) {}

WindowHost::WindowHost() : DesktopHost(MakeThreadExecutor(), std::make_shared<net::HttpWorker>()) {}

HeadlessHost::HeadlessHost() : DesktopHost(MakeThreadExecutor(), std::make_shared<net::HttpWorker>()) {}

// Defined here, where the types that the header only declares are complete, as unique_ptr needs to
// delete them.
DesktopHost::~DesktopHost() = default;

std::string DesktopHost::DefaultDataFolder() { return DefaultDataDir(); }

// An SdlWindow object can exist without an SDL window behind it; callers get null then, just as in
// a headless run.
AppWindow* DesktopHost::window() { return window_ && window_->sdl() ? window_.get() : nullptr; }

void DesktopHost::SetScreenNeverSleeps(bool on) { sdl::SetScreenSaver(!on); }

std::string DesktopHost::SystemLanguage() const { return sdl::PreferredLanguage(); }

void DesktopHost::OpenServices(const HostStart& start) {
  // The local stand-ins answer for every service; a client of a real
  // service takes a stand-in's place here, chosen from the settings.
  standIns_ = std::make_unique<local::StandIns>(start.config, start.dataDir, *executor_, http_);
  // These are borrowed pointers into standIns_ and device_, so both must live as long as services_
  // is used.
  services_.ads = &standIns_->ads();
  services_.gamesServices = &standIns_->gamesServices();
  services_.remoteSettings = &standIns_->remoteSettings();
  services_.store = &standIns_->store();
  services_.embedder = &standIns_->store();
  services_.web = &standIns_->web();
  services_.android = &standIns_->android();
  device_ = std::make_unique<DesktopDevice>(standIns_->settings().device);
  services_.device = device_.get();
}

void DesktopHost::Tick() {
  executor_->RunReady();
  standIns_->Tick();
}

void DesktopHost::KeepInStep(bool advertsCloseThemselves) { standIns_->KeepInStep(advertsCloseThemselves); }

void DesktopHost::Stop() {
  // The stand-ins' threads end first (a transfer under way is cut off).
  if (standIns_) standIns_->Stop();
  // Runs even when Open was never called, since the constructor supplies the client.
  http_->Stop();
}

void WindowHost::Open(const HostStart& start) {
  const EngineConfig& config = start.config;
  // The program refuses a window with no display before it gets here
  // (NoDisplayReason); tests open real windows on SDL's dummy driver.
  sdl::StartVideo();
  // No window-state file where nothing can be saved: no warning each time it moves.
  std::string stateFile = start.canSave ? start.dataDir + "/" + WindowState::FILE_NAME : std::string();
  window_ = std::make_unique<SdlWindow>(
      SdlWindow::Options{config.width, config.height, stateFile, config.restoreWindow});
  // Without an SDL window renderer_ stays null, and Run reports the failure instead of looping.
  if (window_->sdl()) {
    renderer_ = MakeWindowRenderer(window_->sdl(), AssetPath(start, "fonts"), config.vsync);
    window_->SetOutput(renderer_.get());
    window_->SetIcon(AssetPath(start, "icons/wobble-zoo.svg"));
  }
  if (config.audio) audio_ = MakeMixerDevice(*executor_);
  // Covers both sound switched off and a mixer that could not be made, so audio() has a device to
  // return.
  if (!audio_) audio_ = MakeSilentDevice();
  OpenServices(start);
}

bool WindowHost::OpenURL(const std::string& url) { return sdl::OpenURL(url); }

int WindowHost::Run(Engine& engine, const std::string& firstScene) {
  if (!window() || !renderer_) {
    log::Error("No window could be opened (is there a display?); try --headless");
    return 1;
  }
  engine.StartScene(firstScene);
  using Clock = FramePacer::Clock;
  FramePacer pacer;
  // Taken after the scene has started, so loading time does not count towards the first step.
  auto last = Clock::now();
  while (!engine.quitRequested()) {
    if (!window_->PollEvents(engine.input())) break;
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    // A stall of 2 s advances the game by only 0.1 s; below 10 frames a second the game therefore
    // runs slower than real time.
    engine.Frame(std::min(dt, 0.1f));
    // A hidden window passes rate 0, which makes the pacer sleep. At 60 fps, a frame due at 100 ms
    // but presented at 105 ms moves the due time to 116.7 ms and sleeps about 11.7 ms.
    auto wait = pacer.AfterPresent(Clock::now(), engine.targetFrameRate(),
                                   window_->shown() ? window_->VsyncRate() : 0);
    if (wait > Clock::duration::zero()) std::this_thread::sleep_for(wait);
  }
  return engine.exitCode();
}

void HeadlessHost::Open(const HostStart& start) {
  const EngineConfig& config = start.config;
  // Without config.render the renderer stays null and nothing is drawn.
  if (config.render) renderer_ = MakeOffscreenRenderer(config.width, config.height, AssetPath(start, "fonts"));
  audio_ = MakeSilentDevice();
  OpenServices(start);
}

int HeadlessHost::Run(Engine&, const std::string&) {
  log::Error("No window could be opened (is there a display?); try --headless");
  return 1;
}

}  // namespace wz::desktop

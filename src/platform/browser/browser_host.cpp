#include "platform/browser/browser_host.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/browser/fetch_client.h"
#include "platform/device.h"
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
#include "platform/sdl/mixer_device.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_system.h"
#include "platform/sdl/sdl_window.h"

// The page's side (web/page/page.js, window.wobble). Every call is guarded:
// the program also runs in a bare emscripten page, which has no wobble.
// (JavaScript: kept out of clang-format's C++ rules.)
// clang-format off
EM_JS(void, WobblePageFlush, (), {
  if (typeof wobble !== 'undefined') wobble.store.flush().catch(function () {});
});
EM_JS(void, WobblePageFrame, (double ms), {
  if (typeof wobble === 'undefined') return;
  wobble.perf.record(ms);
  if (!wobble.milestones['first-frame']) wobble.milestone('first-frame');
});
EM_JS(void, WobblePageLanguage, (const char* code), {
  if (typeof wobble !== 'undefined') wobble.setLanguage(UTF8ToString(code));
});
EM_JS(void, WobblePageLeave, (), {
  if (typeof wobble !== 'undefined') wobble.leave();
});
EM_JS(int, WobblePageOpen, (const char* url), {
  try {
    return window.open(UTF8ToString(url), '_blank', 'noopener') ? 1 : 0;
  } catch (e) {
    return 0;
  }
});
EM_JS(void, WobblePageWakeLock, (int on), {
  // The screen stays on while the page asks for it (where the browser has
  // screen wake locks); the browser lets go by itself while the tab is hidden.
  var page = (typeof wobble !== 'undefined') ? wobble : (window.wobbleWake = window.wobbleWake || {});
  if (!on) {
    if (page.wakeLock) page.wakeLock.release().catch(function () {});
    page.wakeLock = null;
    page.wantsWake = false;
    return;
  }
  page.wantsWake = true;
  if (!navigator.wakeLock || page.wakeLock) return;
  navigator.wakeLock.request('screen').then(function (lock) {
    page.wakeLock = lock;
    lock.addEventListener('release', function () { page.wakeLock = null; });
  }).catch(function () {});
});
EM_JS(char*, WobbleUserAgent, (), {
  var text = navigator.userAgent || "";
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// clang-format on

namespace wz {

std::unique_ptr<Host> MakeHost(const EngineConfig&) { return std::make_unique<browser::BrowserHost>(); }

}  // namespace wz

namespace wz::browser {
namespace {
constexpr const char* kStoreFolder = "/save";

std::string AssetPath(const HostStart& start, const std::string& relative) {
  return start.assetsDir.empty() ? relative : start.assetsDir + "/" + relative;
}

std::string UserAgent() {
  char* text = WobbleUserAgent();
  std::string out = text ? text : "";
  std::free(text);
  return out;
}
}  // namespace

// The device facts a page can know: the browser's own description of itself
// (the model and the system are inside it), unless the stand-in settings say.
class BrowserDevice final : public device::Service {
 public:
  explicit BrowserDevice(local::StandInSettings::Device settings) : settings_(std::move(settings)) {}
  std::string Model() const override { return settings_.model.empty() ? "Web browser" : settings_.model; }
  std::string OperatingSystem() const override {
    return settings_.operatingSystem.empty() ? "Web (" + UserAgent() + ")" : settings_.operatingSystem;
  }

 private:
  local::StandInSettings::Device settings_;
};

BrowserHost::BrowserHost() : executor_(MakeInlineExecutor()), http_(std::make_shared<FetchClient>()) {}

BrowserHost::~BrowserHost() = default;

std::string BrowserHost::DefaultDataFolder() { return kStoreFolder; }

void BrowserHost::PersistDataFolder() { WobblePageFlush(); }

void BrowserHost::Open(const HostStart& start) {
  const EngineConfig& config = start.config;
  sdl::StartVideo();
  // The page keeps no window state: the canvas is the page.
  window_ = std::make_unique<SdlWindow>(SdlWindow::Options{config.width, config.height, "", false});
  if (window_->sdl()) {
    renderer_ = MakeWindowRenderer(window_->sdl(), AssetPath(start, "fonts"), config.vsync);
    window_->SetOutput(renderer_.get());
  }
  if (config.audio) audio_ = MakeMixerDevice(*executor_);
  if (!audio_) audio_ = MakeSilentDevice();
  standIns_ = std::make_unique<local::StandIns>(config, start.dataDir, *executor_, http_);
  services_.ads = &standIns_->ads();
  services_.gamesServices = &standIns_->gamesServices();
  services_.remoteSettings = &standIns_->remoteSettings();
  services_.store = &standIns_->store();
  services_.embedder = &standIns_->store();
  services_.web = &standIns_->web();
  services_.android = &standIns_->android();
  device_ = std::make_unique<BrowserDevice>(standIns_->settings().device);
  services_.device = device_.get();
}

AppWindow* BrowserHost::window() { return window_ && window_->sdl() ? window_.get() : nullptr; }

void BrowserHost::SetScreenNeverSleeps(bool on) { WobblePageWakeLock(on ? 1 : 0); }

std::string BrowserHost::SystemLanguage() const { return sdl::PreferredLanguage(); }

bool BrowserHost::OpenURL(const std::string& url) { return WobblePageOpen(url.c_str()) != 0; }

void BrowserHost::Tick() {
  executor_->RunReady();
  standIns_->Tick();
}

void BrowserHost::KeepInStep(bool advertsCloseThemselves) { standIns_->KeepInStep(advertsCloseThemselves); }

void BrowserHost::Stop() {
  if (standIns_) standIns_->Stop();
  http_->Stop();
}

int BrowserHost::Run(Engine& engine, const std::string& firstScene) {
  if (!window() || !renderer_) {
    log::Error("No canvas could be drawn on (WebGL)");
    return 1;
  }
  engine_ = &engine;
  engine.StartScene(firstScene);
  lastFrameMs_ = lastCallMs_ = nextBeatMs_ = emscripten_get_now();
  // The browser calls FrameCallback at its display's rate; the caller's
  // stack stays as it is (simulate_infinite_loop), so what main made lives on.
  emscripten_set_main_loop_arg(&BrowserHost::FrameCallback, this, 0, 1);
  return 0;  // never reached
}

void BrowserHost::FrameCallback(void* host) { static_cast<BrowserHost*>(host)->RunFrame(); }

void BrowserHost::RunFrame() {
  if (left_) return;
  Engine& engine = *engine_;
  if (!window_->PollEvents(engine.input())) {
    Leave();
    return;
  }
  const double started = emscripten_get_now();
  // The browser calls at its display's rate. On a display faster than the
  // game's target rate (a 120 Hz phone) the frames keep to the target's
  // beat: a call more than half a display frame before the next beat is let
  // pass, so the game draws no more often than it would on the desktop. On a
  // display at the target rate no call is ever let pass, early or late.
  const double sinceCall = started - lastCallMs_;
  lastCallMs_ = started;
  if (sinceCall > 2 && sinceCall < 50) displayMs_ = 0.9 * displayMs_ + 0.1 * sinceCall;
  if (const int target = engine.targetFrameRate(); target > 0) {
    const double beat = 1000.0 / target;
    if (started < nextBeatMs_ - displayMs_ / 2) return;
    // A frame that came late keeps the beat; one far behind (a hidden tab,
    // a long frame) starts it again.
    nextBeatMs_ = started - nextBeatMs_ > beat ? started + beat : nextBeatMs_ + beat;
  }
  // A hidden tab gets no frames: the first one back is at most 0.1 s long,
  // as the desktop's longest step.
  const float dt = float(std::clamp((started - lastFrameMs_) / 1000.0, 0.0, 0.1));
  lastFrameMs_ = started;
  engine.Frame(dt);
  WobblePageFrame(emscripten_get_now() - started);
  // The page's own cards (loading, other tab, goodbye) speak the game's
  // language, at this visit and from the start of the next.
  if (App::AppLanguage() != pageLanguage_) {
    pageLanguage_ = App::AppLanguage();
    if (!pageLanguage_.empty()) WobblePageLanguage(pageLanguage_.c_str());
  }
  if (engine.quitRequested()) Leave();
}

void BrowserHost::Leave() {
  left_ = true;
  emscripten_cancel_main_loop();
  // What the last frames gave the file store's lane is written, then copied
  // into the browser's storage before the page says goodbye.
  executor_->RunReady();
  PersistDataFolder();
  WobblePageLeave();
}

}  // namespace wz::browser

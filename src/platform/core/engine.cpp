#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/audio.h"
#include "platform/core/atomic_file.h"
#include "platform/core/engine_impl.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/main_thread_queue.h"
#include "platform/data_folder.h"
#include "platform/event_bus.h"
#include "platform/input.h"
#include "platform/local/stand_ins.h"
#include "platform/log.h"
#include "platform/overlay.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sprites.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace wz {
namespace {
Engine* gEngine = nullptr;
constexpr float kFrame = 1.f / 60.f;
constexpr int kMaxFixedStepsPerFrame = 5;  // a slow frame slows the game instead of spiralling
}  // namespace

Engine::Impl& EngineImpl() { return *Engine::Get().impl_; }
Engine::Impl* EngineImplIfAny() { return gEngine ? gEngine->impl_.get() : nullptr; }

Engine& Engine::Get() {
  if (!gEngine) {
    std::fprintf(stderr, "wobble: no engine is running\n");
    std::abort();
  }
  return *gEngine;
}

bool Engine::Exists() { return gEngine != nullptr; }

Engine::Engine(EngineConfig config) : config_(std::move(config)), impl_(std::make_unique<Impl>()) {
  if (gEngine) {
    std::fprintf(stderr, "wobble: a second engine was created\n");
    std::abort();
  }
  gEngine = this;

  dataDir_ = config_.dataDir.empty() ? DefaultDataDir() : config_.dataDir;
  while (dataDir_.size() > 1 && dataDir_.back() == '/') dataDir_.pop_back();
  saveProblem_ = PrepareDataDir(dataDir_);
  if (saveProblem_.empty()) {
    log::OpenFile(config_.logFile.empty() ? dataDir_ + "/wobble.log" : config_.logFile);
    RemoveStaleTemporaryFiles(dataDir_);
  } else {
    // Said once here; every save after this is skipped without a word.
    log::CloseFile();
    log::Error("Cannot save in {}: {}. The game plays on without saving.",
               dataDir_.empty() ? std::string("the data folder") : dataDir_, saveProblem_);
  }
  if (!config_.assetsDir.empty()) log::Info("Assets: {}", config_.assetsDir);

  if (config_.seed) random::Seed(*config_.seed);
  else random::SeedFromOS();

  // A new app: the bus and the preference store start empty.
  EventBus::Reset();
  prefs::Reset();
  prefs::Load(dataDir_.empty() ? std::string() : dataDir_ + "/prefs.json", canSave());
  layers::ResetMatrix();

  input_ = std::make_unique<Input>();
  tweens_ = std::make_unique<Tweens>();
  physics_ = std::make_unique<PhysicsWorld>();

  std::string fontDir = AssetPath("fonts");
  keepURLs_ = config_.headless;  // tests and checks open no browser
  if (config_.headless) {
    if (config_.render) renderer_ = MakeOffscreenRenderer(config_.width, config_.height, fontDir);
  } else {
    // The program refuses a window with no display before it gets here
    // (NoDisplayReason); tests open real windows on SDL's dummy driver.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      log::Error("Cannot start the video system: {}", SDL_GetError());
    // No window-state file where nothing can be saved: no warning each time it moves.
    std::string stateFile = canSave() ? dataDir_ + "/" + WindowState::FILE_NAME : std::string();
    impl_->window = std::make_unique<SdlWindow>(
        SdlWindow::Options{config_.width, config_.height, stateFile, config_.restoreWindow});
    if (impl_->window->sdl()) {
      renderer_ = MakeWindowRenderer(impl_->window->sdl(), fontDir);
      impl_->window->SetOutput(renderer_.get());
      impl_->window->SetIcon(AssetPath("icons/wobble-zoo.svg"));
    }
  }
  if (!config_.headless && config_.audio) audio_ = MakeMixerDevice();
  if (!audio_) audio_ = MakeSilentDevice();
  impl_->standIns = std::make_unique<local::StandIns>(config_, dataDir_);
  gMainThreadQueue.Open();
}

Engine::~Engine() {
  // The stand-ins' threads end first (a transfer under way is cut off), so
  // nothing they hand over can come after the queue's last batch.
  impl_->standIns->Stop();
  // What was accepted runs now, exactly once, while the scenes still stand;
  // nothing posted from here on (even by these actions) is accepted.
  gMainThreadQueue.Close();
  impl_->RunPosted();
  // Destroy the scenes with the engine still reachable: components clean up.
  if (impl_->active) impl_->active->unloading_ = true;
  impl_->kept->unloading_ = true;
  if (impl_->active) impl_->DestroyRoots(*impl_->active);
  impl_->DestroyRoots(*impl_->kept);
  tweens_->KillAll(false);
  impl_->active.reset();
  impl_->kept.reset();
  impl_->standIns.reset();
  physics_.reset();
  renderer_.reset();
  audio_.reset();
  impl_->window.reset();
  gEngine = nullptr;
}

std::string Engine::AssetPath(const std::string& relative) const {
  if (config_.assetsDir.empty()) return relative;
  return config_.assetsDir + "/" + relative;
}

void Engine::StartScene(const std::string& firstScene) {
  if (impl_->active) return;
  impl_->pendingLoad = firstScene;
  impl_->ApplySceneLoad();
}

void Engine::Advance(float seconds) {
  // Whole frames of the virtual clock; rounding keeps 0.3 s at 18 frames.
  int64_t frames = std::llround(double(seconds) * 60.0);
  for (int64_t i = 0; i < frames && !quit_; ++i) Frame(kFrame);
}

namespace {

void CollectComponents(Engine::Impl& e, std::vector<Handle<Component>>& out, bool overlaysOnly = false) {
  out.clear();
  e.ForEachLiveRoot([&](SceneObject& root) {
    if (overlaysOnly && !Overlay::IsOnOverlay(root)) return;
    root.Walk(false, [&](const SceneObject& o) {
      for (auto& c : o.components())
        if (c->enabled()) out.emplace_back(c.get());
      return true;
    });
  });
}

// World drawables in sortingOrder; those an EffectLayer draws wait for the interface.
void DrawDrawables(Engine::Impl& e, Renderer& r, const Camera& cam) {
  std::vector<Drawable*> drawables;
  e.ForEachLiveRoot([&](SceneObject& root) {
    root.Walk(false, [&](const SceneObject& o) {
      for (auto& c : o.components())
        if (auto* d = dynamic_cast<Drawable*>(c.get()); d && d->enabled() && !d->drawnByInterface)
          drawables.push_back(d);
      return true;
    });
  });
  std::stable_sort(drawables.begin(), drawables.end(),
                   [](const Drawable* a, const Drawable* b) { return a->sortingOrder < b->sortingOrder; });
  for (Drawable* d : drawables) d->Draw(r, cam);
}

void DrawFrame(Engine::Impl& e, Renderer& r) {
  Camera* cam = Camera::main();
  r.Clear(cam ? cam->background : Color::Hex(0xFFF3E0));
  if (cam) DrawDrawables(e, r, *cam);
  DrawInterface(r);
  if (cam) cam->DrawBars(r);
}

}  // namespace

void Engine::Frame(float unscaledDt) {
  Impl& e = *impl_;
  e.frameCount++;
  // An overlay opened during the last frame holds the app from this one on.
  const bool held = Overlay::HoldsApp();
  if (held != e.held) {
    e.held = held;
    if (held) ReleasePointerPresses();
    e.SetAppState(e.windowPaused || held, e.windowFocused && !held);
  }
  e.unscaledDeltaTime = unscaledDt;
  e.deltaTime = held ? 0 : unscaledDt * e.timeScale;
  e.unscaledTime += unscaledDt;
  e.time += e.deltaTime;
  if (!held) tweens_->BeginFrame();

  // Input: pointer events go to the interface (only the overlays' while they
  // hold the app), keys are read by game code, pause and focus changes go to
  // every component.
  auto events = input_->BeginFrame();
  RoutePointerEvents(events);
  for (const InputEvent& ev : events) {
    e.ApplyAppEvent(ev);
    if (held && ev.type == InputEvent::Type::KeyDown && ev.key == Key::Escape)
      if (Overlay* top = Overlay::Top(); top && top->onBack) top->onBack();
    if (ev.type != InputEvent::Type::WindowClose) continue;
    if (auto answer = onClose_)
      answer();  // a copy: the handler may replace itself
    else
      Quit(0);
  }
  e.standIns->Tick();

  if (held) {
    e.HeldFrame();
  } else {
    e.GameFrame(*physics_, *tweens_);
  }

  if (renderer_) {
    physics_->Interpolate(float(e.accumulator / Time::fixedDeltaTime()));
    // Headless runs draw only when a picture is asked for.
    if (!config_.headless) {
      DrawFrame(e, *renderer_);
      renderer_->Present();
    }
  }

  e.RunDeferred();  // left over only when an exception cut a walk short
  e.ProcessDestroyQueue();
  e.ApplySceneLoad();
}

void Engine::Impl::GameFrame(PhysicsWorld& physics, Tweens& tweens) {
  Impl& e = *this;
  // Work handed over by other threads.
  if (gMainThreadQueue.pending()) e.RunPosted();

  // Fixed steps on game time.
  e.accumulator += e.deltaTime;
  int steps = 0;
  while (e.accumulator >= Time::fixedDeltaTime() - 1e-6 && steps < kMaxFixedStepsPerFrame) {
    physics.Step(Time::fixedDeltaTime());
    e.accumulator -= Time::fixedDeltaTime();
    e.fixedTime += Time::fixedDeltaTime();
    ++steps;
  }
  if (steps == kMaxFixedStepsPerFrame) e.accumulator = 0;

  // Timed destruction on game time.
  for (auto it = e.timedDestroy.begin(); it != e.timedDestroy.end();) {
    if (e.time + 1e-6 >= it->at) {
      if (SceneObject* o = it->obj.get()) Destroy(o);
      it = e.timedDestroy.erase(it);
    } else {
      ++it;
    }
  }

  RunComponents(false);
  tweens.Update(e.deltaTime, e.unscaledDeltaTime);
  RunLateComponents(false);
}

// The game stands still in the background; only the overlays run.
void Engine::Impl::HeldFrame() {
  RunComponents(true);
  RunLateComponents(true);
}

void Engine::Impl::RunComponents(bool overlaysOnly) {
  // Start before the first update, then updates.
  StartPending(overlaysOnly);
  std::vector<Handle<Component>> comps;
  CollectComponents(*this, comps, overlaysOnly);
  for (auto& h : comps)
    if (Component* c = h.get(); c && c->life_.started && c->isActiveAndEnabled()) c->OnUpdate();
}

void Engine::Impl::RunLateComponents(bool overlaysOnly) {
  std::vector<Handle<Component>> comps;
  CollectComponents(*this, comps, overlaysOnly);
  for (auto& h : comps)
    if (Component* c = h.get(); c && c->life_.started && c->isActiveAndEnabled()) c->OnLateUpdate();
}

void Engine::StartPending() { impl_->StartPending(impl_->held); }

void Engine::Impl::StartPending(bool overlaysOnly) {
  // While the app is held only the overlays' components start; the others
  // wait for the game's return.
  std::vector<Handle<Component>> waiting;
  while (!startQueue.empty()) {
    auto queue = std::move(startQueue);
    startQueue.clear();
    for (auto& h : queue) {
      Component* c = h.get();
      if (!c || c->life_.started || !c->isActiveAndEnabled()) continue;
      if (overlaysOnly && !Overlay::IsOnOverlay(*c->object())) {
        waiting.push_back(h);
        continue;
      }
      c->life_.started = true;
      c->OnStart();
    }
  }
  startQueue.insert(startQueue.begin(), waiting.begin(), waiting.end());
}

bool Engine::Post(std::function<void()> action) {
  if (!action) return false;
  return gMainThreadQueue.Post(std::move(action));
}

bool Engine::paused() const { return impl_->paused; }
bool Engine::focused() const { return impl_->focused; }

void Engine::Impl::RunPosted() {
  // One batch: what is posted while it runs waits for the next frame. A
  // failing action is reported and the others still run (one may be a
  // granted reward).
  gMainThreadQueue.TakeAll(posted);
  for (size_t i = 0; i < posted.size(); ++i) {
    try {
      posted[i]();
    } catch (...) {
      log::CurrentException("Exception in an action posted to the main thread: ",
                            fmt::format("action {} of {} in this frame's batch", i + 1, posted.size()));
    }
  }
  posted.clear();
}

void Engine::Impl::ApplyAppEvent(const InputEvent& ev) {
  switch (ev.type) {
    case InputEvent::Type::Paused: windowPaused = true; break;
    case InputEvent::Type::Resumed: windowPaused = false; break;
    case InputEvent::Type::FocusGained: windowFocused = true; break;
    case InputEvent::Type::FocusLost: windowFocused = false; break;
    default: return;
  }
  SetAppState(windowPaused || held, windowFocused && !held);
}

void Engine::Impl::SetAppState(bool nowPaused, bool nowFocused) {
  // Only changes are told (a window restored from maximised was never
  // paused), in the order a phone tells them: the focus goes before the app
  // is paused and comes back after it resumed.
  auto tell = [this](bool pause, bool on) {
    std::vector<Handle<Component>> comps;
    CollectComponents(*this, comps);
    for (auto& h : comps) {
      Component* c = h.get();
      if (!c || !c->isActiveAndEnabled()) continue;
      if (pause) c->OnApplicationPause(on);
      else c->OnApplicationFocus(on);
    }
  };
  if (focused && !nowFocused) {
    focused = false;
    tell(false, false);
  }
  if (paused != nowPaused) {
    paused = nowPaused;
    tell(true, paused);
  }
  if (!focused && nowFocused) {
    focused = true;
    tell(false, true);
  }
}

bool Engine::SaveScreenshot(const std::string& pngPath) {
  if (!renderer_) {
    log::Error("No renderer: cannot write the screenshot {}", pngPath);
    return false;
  }
  // A scene loaded at the end of the last frame has not started yet; the
  // window would show it only after its start, so the picture does too.
  StartPending();
  DrawFrame(*impl_, *renderer_);
  return renderer_->SavePng(pngPath);
}

std::optional<Image> Engine::RenderCamera(Camera& cam, int width, int height, bool transparent) {
  if (!renderer_) {
    log::Error("No renderer: cannot draw the camera into a picture");
    return std::nullopt;
  }
  Renderer& r = *renderer_;
  TexturePtr target = r.MakeRenderTarget(width, height);
  if (!target || !r.SetRenderTarget(target.get())) return std::nullopt;
  // The picture is the camera's whole view: the window's bars are the
  // window's, so the viewport is the whole target while it draws.
  const RectF viewport = cam.viewport;
  cam.viewport = {0, 0, 1, 1};
  r.Clear(transparent ? Color{0, 0, 0, 0} : cam.background);
  DrawDrawables(*impl_, r, cam);
  // The canvases are laid out in the main camera's picture.
  if (&cam == Camera::main()) DrawInterface(r);
  cam.viewport = viewport;
  std::optional<Image> image = r.ReadTarget(*target);
  r.SetRenderTarget(nullptr);
  return image;
}

int Engine::Run(const std::string& firstScene) {
  if (!impl_->window || !impl_->window->sdl() || !renderer_) {
    log::Error("No window could be opened (is there a display?); try --headless");
    return 1;
  }
  StartScene(firstScene);
  using Clock = FramePacer::Clock;
  SdlWindow& window = *impl_->window;
  FramePacer pacer;
  auto last = Clock::now();
  while (!quit_) {
    if (!window.PollEvents(*input_)) break;
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    Frame(std::min(dt, 0.1f));
    auto wait = pacer.AfterPresent(Clock::now(), targetFrameRate(), window.shown() ? window.VsyncRate() : 0);
    if (wait > Clock::duration::zero()) std::this_thread::sleep_for(wait);
  }
  return exitCode_;
}

}  // namespace wz

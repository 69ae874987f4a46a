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
#include "platform/core/output_size.h"
#include "platform/data_folder.h"
#include "platform/event_bus.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/log.h"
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
      renderer_ = MakeWindowRenderer(impl_->window->sdl(), fontDir, config_.vsync);
      impl_->window->SetOutput(renderer_.get());
      impl_->window->SetIcon(AssetPath("icons/wobble-zoo.svg"));
    }
  }
  if (!config_.headless && config_.audio) audio_ = MakeMixerDevice();
  if (!audio_) audio_ = MakeSilentDevice();
  gMainThreadQueue.Open();
}

Engine::~Engine() {
  // The recorded game ends with the state its last frame left.
  if (record_) record_->Finish();
  if (config_.frameTimes && !frameTimes_.empty())
    log::Info("Frame times ({} renderer{}): {}", renderer_ ? renderer_->name() : std::string("no"),
              !config_.headless && !config_.vsync ? ", vsync off" : "", frameTimes_.Summary());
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
  physics_.reset();
  renderer_.reset();
  audio_.reset();
  impl_->window.reset();
  record_.reset();
  gEngine = nullptr;
}

void Engine::SetRecord(std::unique_ptr<GameRecord> record) { record_ = std::move(record); }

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

void CollectComponents(Engine::Impl& e, std::vector<Handle<Component>>& out) {
  out.clear();
  e.ForEachLiveRoot([&](SceneObject& root) {
    root.Walk(false, [&](const SceneObject& o) {
      for (auto& c : o.components())
        if (c->enabled()) out.emplace_back(c.get());
      return true;
    });
  });
}

// World drawables in sortingOrder, then tree order; those an EffectLayer
// draws wait for the interface.
void DrawDrawables(Engine::Impl& e, Renderer& r) {
  Camera* cam = Camera::main();
  if (!cam) return;
  if (e.drawListStale) e.CollectDrawList();
  // Kept in tree order; the sort is stable and sortingOrder may change any time.
  static std::vector<Drawable*> sorted;
  sorted.clear();
  for (Drawable* d : e.drawables)
    if (!d->drawnByInterface) sorted.push_back(d);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Drawable* a, const Drawable* b) { return a->sortingOrder < b->sortingOrder; });
  for (Drawable* d : sorted) d->Draw(r, *cam);
}

void DrawFrame(Engine::Impl& e, Renderer& r) {
  ScopedOutput output(r);  // drawing goes by the real picture, whatever a replay reckons in
  Camera* cam = Camera::main();
  r.Clear(cam ? cam->background : Color::Hex(0xFFF3E0));
  DrawDrawables(e, r);
  DrawInterface(r);
  if (cam) cam->DrawBars(r);
}

}  // namespace

void Engine::Frame(float unscaledDt) {
  // A replay runs the recorded time step with the recorded input, and ends
  // when it has no frame left.
  if (record_ && !record_->FrameStarts(*this, unscaledDt)) {
    Quit(record_->exitCode());
    return;
  }
  using Clock = std::chrono::steady_clock;
  const bool timed = config_.frameTimes;
  const Clock::time_point started = timed ? Clock::now() : Clock::time_point{};
  Impl& e = *impl_;
  e.frameCount++;
  e.unscaledDeltaTime = unscaledDt;
  e.deltaTime = unscaledDt * e.timeScale;
  e.unscaledTime += unscaledDt;
  e.time += e.deltaTime;
  tweens_->BeginFrame();

  // Input: pointer events go to the interface, keys are read by game code,
  // pause and focus changes go to every component.
  auto events = input_->BeginFrame();
  if (record_) record_->InputTaken(events);
  RoutePointerEvents(events);
  for (const InputEvent& ev : events) e.ApplyAppEvent(ev);

  // Work handed over by other threads; a replay runs as many as the
  // recording did in this frame, waiting for them when they are late.
  if (record_ && record_->replaying()) {
    if (size_t n = record_->PostedToRun()) {
      if (gMainThreadQueue.TakeFirst(n, e.posted, std::chrono::milliseconds(GameRecord::kPostedPatienceMs)))
        e.RunBatch();
      else
        record_->PostedMissing(*this, 0);
    }
  } else {
    size_t ran = gMainThreadQueue.pending() ? e.RunPosted() : 0;
    if (record_) record_->PostedRan(ran);
  }

  // Fixed steps on game time.
  e.accumulator += e.deltaTime;
  int steps = 0;
  while (e.accumulator >= Time::fixedDeltaTime() - 1e-6 && steps < kMaxFixedStepsPerFrame) {
    physics_->Step(Time::fixedDeltaTime());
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

  // Start before the first update, then updates. A component switched off
  // by an earlier one's update is skipped; one switched on starts next frame.
  StartPending();
  if (e.updateListsStale) e.CollectUpdateLists();
  for (size_t i = 0; i < e.updaters.size(); ++i)
    if (Component* c = e.updaters[i].get(); c && c->life_.started && c->life_.enabledCalled) c->OnUpdate();

  tweens_->Update(e.deltaTime, e.unscaledDeltaTime);

  if (e.updateListsStale) e.CollectUpdateLists();
  for (size_t i = 0; i < e.lateUpdaters.size(); ++i)
    if (Component* c = e.lateUpdaters[i].get(); c && c->life_.started && c->life_.enabledCalled)
      c->OnLateUpdate();

  FrameTimes::Sample sample;
  auto lap = [&, last = started]() mutable {
    Clock::time_point now = Clock::now();
    float ms = std::chrono::duration<float, std::milli>(now - last).count();
    last = now;
    return ms;
  };
  if (timed) sample.logicMs = lap();
  if (renderer_) {
    physics_->Interpolate(float(e.accumulator / Time::fixedDeltaTime()));
    // Headless runs draw only when a picture is asked for.
    if (!config_.headless || config_.drawHeadless) {
      DrawFrame(e, *renderer_);
      if (timed) sample.drawMs = lap();
      renderer_->Present();
      if (timed) sample.presentMs = lap();
    }
    physics_->EndInterpolation();
  }

  e.RunDeferred();  // left over only when an exception cut a walk short
  e.ProcessDestroyQueue();
  e.ApplySceneLoad();
  if (record_) record_->FrameEnds(*this);
  if (timed) {
    sample.logicMs += lap();  // end-of-frame destruction and scene change
    frameTimes_.Add(sample);
  }
}

namespace {
// Depth-first over the live part of the tree, kept roots first, without
// callbacks: nothing can change the tree while it runs.
template <class Visit>
void ForEachLiveComponent(Engine::Impl& e, Visit&& visit) {
  auto walk = [&](auto& self, const SceneObject& o) -> void {
    if (!o.activeSelf()) return;
    for (auto& c : o.components()) visit(*c);
    for (size_t i = 0; i < o.childCount(); ++i) self(self, *o.child(i));
  };
  for (size_t i = 0; i < e.kept->rootCount(); ++i) walk(walk, *e.kept->root(i));
  if (e.active)
    for (size_t i = 0; i < e.active->rootCount(); ++i) walk(walk, *e.active->root(i));
}
}  // namespace

void Engine::Impl::CollectUpdateLists() {
  updateListsStale = false;
  updaters.clear();
  lateUpdaters.clear();
  ForEachLiveComponent(*this, [&](Component& c) {
    if (!c.life_.enabledCalled) return;
    if (c.frameCalls_ & Component::kUpdates) updaters.emplace_back(&c);
    if (c.frameCalls_ & Component::kLateUpdates) lateUpdaters.emplace_back(&c);
  });
}

void Engine::Impl::CollectDrawList() {
  drawListStale = false;
  drawables.clear();
  ForEachLiveComponent(*this, [&](Component& c) {
    if (!c.life_.enabledCalled || !(c.frameCalls_ & Component::kDraws)) return;
    if (auto* d = dynamic_cast<Drawable*>(&c)) drawables.push_back(d);
  });
}

void Engine::StartPending() {
  Impl& e = *impl_;
  while (!e.startQueue.empty()) {
    auto queue = std::move(e.startQueue);
    e.startQueue.clear();
    for (auto& h : queue) {
      Component* c = h.get();
      if (!c || c->life_.started || !c->isActiveAndEnabled()) continue;
      c->life_.started = true;
      c->OnStart();
    }
  }
}

bool Engine::Post(std::function<void()> action) {
  if (!action) return false;
  return gMainThreadQueue.Post(std::move(action));
}

bool Engine::paused() const { return impl_->paused; }
bool Engine::focused() const { return impl_->focused; }

size_t Engine::Impl::RunPosted() {
  // One batch: what is posted while it runs waits for the next frame.
  gMainThreadQueue.TakeAll(posted);
  size_t n = posted.size();
  RunBatch();
  return n;
}

void Engine::Impl::RunBatch() {
  // A failing action is reported and the others still run (one may be a
  // granted reward).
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
  bool pause;
  bool on;
  switch (ev.type) {
    case InputEvent::Type::Paused: pause = true, on = true; break;
    case InputEvent::Type::Resumed: pause = true, on = false; break;
    case InputEvent::Type::FocusGained: pause = false, on = true; break;
    case InputEvent::Type::FocusLost: pause = false, on = false; break;
    default: return;
  }
  bool& state = pause ? paused : focused;
  if (state == on) return;  // a window restored from maximised was never paused
  state = on;
  std::vector<Handle<Component>> comps;
  CollectComponents(*this, comps);
  for (auto& h : comps) {
    Component* c = h.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (pause) c->OnApplicationPause(on);
    else c->OnApplicationFocus(on);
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

void App::ExitProcess(int status) {
  // The process ends without unwinding: keep where the window was, and the
  // recorded game's end.
  if (Engine::Exists() && EngineImpl().window) EngineImpl().window->SaveState();
  if (Engine::Exists())
    if (GameRecord* r = Engine::Get().record()) r->Finish();
  std::_Exit(status);
}

}  // namespace wz

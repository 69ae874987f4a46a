#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/audio.h"
#include "platform/atomic_file.h"
#include "platform/core/engine_impl.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/output_size.h"
#include "platform/data_folder.h"
#include "platform/event_bus.h"
#include "platform/file_store.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/host.h"
#include "platform/log.h"
#include "platform/overlay.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/sprites.h"
#include "platform/tasks.h"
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

Engine::Engine(EngineConfig config, std::unique_ptr<Host> host)
    : config_(std::move(config)), host_(std::move(host)), impl_(std::make_unique<Impl>()) {
  if (gEngine) {
    std::fprintf(stderr, "wobble: a second engine was created\n");
    std::abort();
  }
  if (!host_) {
    std::fprintf(stderr, "wobble: an engine needs a host\n");
    std::abort();
  }
  gEngine = this;

  dataDir_ = config_.dataDir.empty() ? host_->DefaultDataFolder() : config_.dataDir;
  while (dataDir_.size() > 1 && dataDir_.back() == '/') dataDir_.pop_back();
  saveProblem_ = PrepareDataDir(dataDir_);
  if (saveProblem_.empty()) {
    log::OpenFile(config_.logFile.empty() ? dataDir_ + "/wobble.log" : config_.logFile);
    RemoveStaleTemporaryFiles(dataDir_);
    impl_->saveWriter = std::make_unique<SaveWriter>(config_.headless, host_->executor().NewLane("file store"));
    SaveWriter::SetCurrent(impl_->saveWriter.get());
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

  host_->Open(HostStart{config_, dataDir_, canSave(), config_.assetsDir});
  renderer_ = host_->renderer();
  audio_ = &host_->audio();
  CheckServices(host_->services());
  filesWritten_ = FilesReplacedSoFar();
  gMainThreadQueue.Open();
}

Engine::~Engine() {
  // The recorded game ends with the state its last frame left.
  if (record_) record_->Finish();
  if (config_.frameTimes && !frameTimes_.empty())
    log::Result("Frame times ({} renderer{}): {}", renderer_ ? renderer_->name() : std::string("no"),
              !config_.headless && !config_.vsync ? ", vsync off" : "", frameTimes_.Summary());
  // The host's threads end first (a transfer under way is cut off), so
  // nothing they hand over can come after the queue's last batch.
  host_->Stop();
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
  // The saves of the last frames and of the scenes' ends reach the disk.
  SaveWriter::SetCurrent(nullptr);
  impl_->saveWriter.reset();
  host_->PersistDataFolder();
  physics_.reset();
  // The host goes last: its stand-ins, its renderer, its audio, its window.
  renderer_ = nullptr;
  audio_ = nullptr;
  host_.reset();
  record_.reset();
  gEngine = nullptr;
}

const Services& Engine::services() const { return host_->services(); }

void Engine::CheckServices(const Services& s) {
  if (s.ads && s.gamesServices && s.remoteSettings && s.store && s.embedder && s.web && s.android && s.device)
    return;
  std::fprintf(stderr, "wobble: the host left a service out\n");
  std::abort();
}

void Engine::SetRecord(std::unique_ptr<GameRecord> record) {
  record_ = std::move(record);
  if (!record_) return;
  // A recorded game runs in step in the window as headless: what the disk
  // and the services' threads do lands in the same frames, whatever their
  // speed, so a recording made one way replays the other. Its adverts close
  // as they did where it was recorded: by themselves headless, by the
  // player's recorded tap in a window.
  if (impl_->saveWriter) impl_->saveWriter->KeepInStep();
  const bool recordedHeadless =
      record_->replaying() ? record_->recordedHeadless().value_or(config_.headless) : config_.headless;
  host_->KeepInStep(recordedHeadless);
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
  // Whoever advances the clock looks at the files next.
  FileStore::WaitForSaves();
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

// World drawables in sortingOrder, then tree order; those an EffectLayer
// draws wait for the interface.
void DrawDrawables(Engine::Impl& e, Renderer& r, const Camera& cam) {
  if (e.drawListStale) e.CollectDrawList();
  // Kept in tree order; the sort is stable and sortingOrder may change any time.
  static std::vector<Drawable*> sorted;
  sorted.clear();
  for (Drawable* d : e.drawables)
    if (!d->drawnByInterface) sorted.push_back(d);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Drawable* a, const Drawable* b) { return a->sortingOrder < b->sortingOrder; });
  for (Drawable* d : sorted) d->Draw(r, cam);
}

void DrawFrame(Engine::Impl& e, Renderer& r) {
  ScopedOutput output(r);  // drawing goes by the real picture, whatever a replay reckons in
  Camera* cam = Camera::main();
  r.Clear(cam ? cam->background : Color::Hex(0xFFF3E0));
  if (cam) DrawDrawables(e, r, *cam);
  DrawInterface(r);
  if (cam) cam->DrawBars(r);
}

}  // namespace

namespace {
// The processor time of the calling thread, in milliseconds.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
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
  const double cpuStarted = timed ? ThreadCpuMs() : 0;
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
  if (record_) record_->InputTaken(events);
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
  host_->Tick();

  if (held) {
    e.HeldFrame();
  } else {
    if (e.saveWriter) e.saveWriter->RunFinished();  // what waited for the disk
    e.RunPostedOf(*this, record_.get());
    e.GameFrame(*physics_, *tweens_);
  }

  FrameTimes::Sample sample;
  sample.frame = e.frameCount;
  auto lap = [&, last = started]() mutable {
    Clock::time_point now = Clock::now();
    float ms = std::chrono::duration<float, std::milli>(now - last).count();
    last = now;
    return ms;
  };
  double cpuLap = cpuStarted;
  auto cpu = [&] {
    const double now = ThreadCpuMs();
    const float ms = float(now - cpuLap);
    cpuLap = now;
    return ms;
  };
  if (timed) {
    sample.logicMs = lap();
    sample.logicCpuMs = cpu();
  }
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
  if (const uint64_t written = FilesReplacedSoFar(); written != filesWritten_) {
    filesWritten_ = written;
    host_->PersistDataFolder();
  }
  if (timed) {
    cpu();                    // the drawing and presenting are not logic
    sample.logicMs += lap();  // end-of-frame destruction and scene change
    sample.logicCpuMs += cpu();
    frameTimes_.Add(sample);
  }
}

void Engine::Impl::RunPostedOf(Engine& engine, GameRecord* record) {
  // Work handed over by other threads; a replay runs as many as the
  // recording did in this frame, waiting for them when they are late.
  if (record && record->replaying()) {
    if (size_t n = record->PostedToRun()) {
      if (gMainThreadQueue.TakeFirst(n, posted, std::chrono::milliseconds(GameRecord::kPostedPatienceMs)))
        RunBatch();
      else
        record->PostedMissing(engine, 0);
    }
  } else {
    size_t ran = gMainThreadQueue.pending() ? RunPosted() : 0;
    if (record) record->PostedRan(ran);
  }
}

void Engine::Impl::GameFrame(PhysicsWorld& physics, Tweens& tweens) {
  Impl& e = *this;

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

// The game stands still in the background; only the overlays run.
void Engine::Impl::HeldFrame() {
  RunComponents(true);
  RunLateComponents(true);
}

// Start before the first update, then updates. A component switched off by
// an earlier one's update is skipped; one switched on starts next frame.
void Engine::Impl::RunComponents(bool overlaysOnly) {
  StartPending(overlaysOnly);
  RunFrameCalls(overlaysOnly, false);
}

void Engine::Impl::RunLateComponents(bool overlaysOnly) { RunFrameCalls(overlaysOnly, true); }

// The game's frames run the kept lists; a held frame walks the overlays alone
// (rare, and the game behind them stands still).
void Engine::Impl::RunFrameCalls(bool overlaysOnly, bool late) {
  auto call = [late](Component& c) { late ? c.OnLateUpdate() : c.OnUpdate(); };
  if (overlaysOnly) {
    std::vector<Handle<Component>> comps;
    CollectComponents(*this, comps, true);
    for (auto& h : comps)
      if (Component* c = h.get(); c && c->life_.started && c->isActiveAndEnabled()) call(*c);
    return;
  }
  if (updateListsStale) CollectUpdateLists();
  auto& list = late ? lateUpdaters : updaters;
  for (size_t i = 0; i < list.size(); ++i)
    if (Component* c = list[i].get(); c && c->life_.started && c->life_.enabledCalled) call(*c);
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
    // A system may end an app in the background without a word: what it
    // saved on the way there is on disk before it gets the chance.
    if (paused) FileStore::WaitForSaves();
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
  // A see-through picture has no background colour, so drawables that paint
  // the camera's background themselves leave it out too.
  const RectF viewport = cam.viewport;
  const Color background = cam.background;
  cam.viewport = {0, 0, 1, 1};
  if (transparent) cam.background = {0, 0, 0, 0};
  r.Clear(cam.background);
  DrawDrawables(*impl_, r, cam);
  // The canvases are laid out in the main camera's picture.
  if (&cam == Camera::main()) DrawInterface(r);
  cam.viewport = viewport;
  cam.background = background;
  std::optional<Image> image = r.ReadTarget(*target);
  r.SetRenderTarget(nullptr);
  return image;
}

int Engine::Run(const std::string& firstScene) { return host_->Run(*this, firstScene); }

}  // namespace wz

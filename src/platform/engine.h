#pragma once
// The engine: the running app that owns the scenes, the clock, the subsystems
// and the frame loop, on a host that gives it the platform (host.h). This
// header is also the whole engine model for the game: objects and handles,
// components, scene objects, scenes and time come with it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/app.h"
#include "platform/component.h"
#include "platform/engine_fwd.h"
#include "platform/frame_times.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/time.h"

namespace wz {

// The running app: owns the scenes, the clock, the subsystems and the frame
// loop, on the host it is given (made outside the engine: MakeHost, host.h),
// which it owns from then on. There is exactly one at a time.
class Engine : public App {
 public:
  Engine(EngineConfig config, std::unique_ptr<Host> host);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The live engine; there is exactly one at a time.
  static Engine& Get();
  static bool Exists();

  const EngineConfig& config() const { return config_; }
  const std::string& dataDir() const { return dataDir_; }
  // False when the data folder could not be made or written at start: the
  // game then plays on without saving. saveProblem() says why.
  bool canSave() const { return saveProblem_.empty(); }
  const std::string& saveProblem() const { return saveProblem_; }
  const std::string& assetsDir() const { return config_.assetsDir; }
  std::string AssetPath(const std::string& relative) const;

  // Loads the first scene by name and hands the frames to the host's own
  // loop until Quit (window mode); returns the exit code.
  int Run(const std::string& firstScene);
  // Headless: loads the scene if none is active yet, then runs 1/60 s frames
  // on the virtual clock until `seconds` of real (unscaled) time have passed.
  void Advance(float seconds);
  void StartScene(const std::string& firstScene);
  // One frame with the given real time step, as a host's loop (or a test)
  // hands it: input events (pause and focus
  // changes among them), the actions posted from other threads, fixed
  // physics steps, updates, tweens, late updates, drawing, then end-of-frame
  // destruction and scene change.
  void Frame(float unscaledDt);
  // Ends the frame loop after this frame: Run returns `exitCode`, Advance stops.
  void Quit(int exitCode = 0) { quit_ = true; exitCode_ = exitCode; }
  bool quitRequested() const { return quit_; }
  int exitCode() const { return exitCode_; }
  // What closing the window does (the player's close, in the frame's
  // input): with a handler the game answers it, without one the loop ends.
  void SetCloseHandler(std::function<void()> handler) { onClose_ = std::move(handler); }

  bool SaveScreenshot(const std::string& pngPath);
  // A recording being made of this game, or a replay driving it; the engine
  // runs it frame by frame (see game_record.h). Set before the first frame.
  void SetRecord(std::unique_ptr<GameRecord> record);
  GameRecord* record() { return record_.get(); }

  // Each frame's own work, kept when config().frameTimes is on.
  const FrameTimes& frameTimes() const { return frameTimes_; }
  FrameTimes& frameTimes() { return frameTimes_; }
  // Draws what `cam` sees into a picture of its own, leaving the window's
  // picture alone: the world over the camera's background, or over nothing
  // when `transparent`, and the interface when `cam` is the main camera. The
  // picture holds the camera's whole view, without the window's bars. None,
  // with an error line, when nothing can draw it.
  std::optional<Image> RenderCamera(Camera& cam, int width, int height, bool transparent);

  // Hands an action from any thread to the main thread. True when it is
  // accepted: it then runs exactly once, on the main thread, after every
  // action posted before it from the same thread, in the next frame (an
  // action posted while a frame's batch runs waits for the frame after), or,
  // when the engine stops first, during the stop while the scenes still
  // stand. False when no engine is running or the running one has begun to
  // stop (its destructor has started): the action is dropped unrun. An
  // action that throws is logged ("Exception in an action posted to the main
  // thread: ...") and the rest of its batch still runs. A frame with nothing
  // posted costs one flag read.
  static bool Post(std::function<void()> action);

  // The app's state as the window (or a test, through input()) last told it.
  bool paused() const;
  bool focused() const;

  // What the host gives: the platform, its renderer (none when nothing
  // draws), its audio device and its service clients.
  Host& host() { return *host_; }
  Renderer* renderer() { return renderer_; }
  AudioDevice& audio() { return *audio_; }
  const Services& services() const;
  Input& input() { return *input_; }
  PhysicsWorld& physics() { return *physics_; }
  Tweens& tweens() { return *tweens_; }

  struct Impl;  // scene tree and clock state, see platform/core/engine_impl.h

 private:
  // Runs OnStart of every component waiting for its first update.
  void StartPending();
  // Aborts when the host left a service out.
  static void CheckServices(const Services& services);
  friend class SceneObject;
  friend class SceneManager;
  friend class Time;
  friend void Destroy(SceneObject*);
  friend void Destroy(SceneObject*, float);
  friend void DestroyNow(SceneObject*);
  friend void KeepAcrossScenes(SceneObject*);
  friend Impl& EngineImpl();
  friend Impl* EngineImplIfAny();

  EngineConfig config_;
  std::unique_ptr<Host> host_;
  std::string dataDir_;
  std::string saveProblem_;
  Renderer* renderer_ = nullptr;  // the host's
  AudioDevice* audio_ = nullptr;  // the host's
  std::unique_ptr<Input> input_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<Impl> impl_;
  bool quit_ = false;
  int exitCode_ = 0;
  FrameTimes frameTimes_;
  std::unique_ptr<GameRecord> record_;
  std::function<void()> onClose_;
  uint64_t filesWritten_ = 0;  // the data folder's writes the host was told of
};

}  // namespace wz

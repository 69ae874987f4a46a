#pragma once
// The engine instance, its configuration and the application services:
// frame loop, data folder, version, device language, URL opening, exit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

#ifndef WOBBLE_VERSION
#define WOBBLE_VERSION "0.0.0"
#endif

namespace wz {

class Renderer;
class AudioDevice;
class Input;
class PhysicsWorld;
class Tweens;
class Camera;

struct EngineConfig {
  bool headless = false;
  int width = 540;   // window or off-screen surface, pixels
  int height = 960;
  std::string dataDir;    // empty: the player's own folder (DefaultDataDir)
  std::string assetsDir;  // read-only data: art, catalogue, sounds, fonts
  std::optional<uint64_t> seed;  // shared random generator; none: seeded from the OS
  bool audio = true;       // headless runs never open a sound device
  bool render = true;      // headless: create the off-screen renderer
  std::string logFile;     // empty: "<dataDir>/wobble.log"
  // Window: open where the player left it (the window-state file in the
  // data folder); false opens at width x height, centred.
  bool restoreWindow = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config);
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

  // Loads the first scene by name and runs frames until Quit (window mode).
  int Run(const std::string& firstScene);
  // Headless: loads the scene if none is active yet, then runs 1/60 s frames
  // on the virtual clock until `seconds` of real (unscaled) time have passed.
  void Advance(float seconds);
  void StartScene(const std::string& firstScene);
  // One frame with the given real time step.
  void Frame(float unscaledDt);
  void Quit(int exitCode = 0) { quit_ = true; exitCode_ = exitCode; }
  bool quitRequested() const { return quit_; }

  bool SaveScreenshot(const std::string& pngPath);

  Renderer* renderer() { return renderer_.get(); }
  AudioDevice& audio() { return *audio_; }
  Input& input() { return *input_; }
  PhysicsWorld& physics() { return *physics_; }
  Tweens& tweens() { return *tweens_; }

  // Application services.
  void SetTargetFrameRate(int fps) { targetFps_ = fps; }
  int targetFrameRate() const { return targetFps_; }
  void SetScreenNeverSleeps(bool on);
  static std::string Version() { return WOBBLE_VERSION; }
  // Device language as a lower-case ISO 639-1 code ("ru", "uk", "en"...).
  std::string SystemLanguage() const;
  void SetSystemLanguageForTests(std::string code) { systemLanguageOverride_ = std::move(code); }
  bool OpenURL(const std::string& url);
  [[noreturn]] static void ExitProcess(int status);
  void SetMultiTouch(bool on) { multiTouch_ = on; }
  bool multiTouch() const { return multiTouch_; }

  struct Impl;  // scene tree and clock state, see platform/core/engine_impl.h

 private:
  // Runs OnStart of every component waiting for its first update.
  void StartPending();
  friend class SceneObject;
  friend class SceneManager;
  friend class Time;
  friend void Destroy(SceneObject*);
  friend void Destroy(SceneObject*, float);
  friend void DestroyNow(SceneObject*);
  friend void KeepAcrossScenes(SceneObject*);
  friend Impl& EngineImpl();

  EngineConfig config_;
  std::string dataDir_;
  std::string saveProblem_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<AudioDevice> audio_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<Impl> impl_;
  int targetFps_ = 60;
  bool quit_ = false;
  int exitCode_ = 0;
  bool multiTouch_ = true;
  std::string systemLanguageOverride_;
};

}  // namespace wz

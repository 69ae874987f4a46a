#pragma once
// What a platform gives the engine: the contract a new platform is written
// against. A host is made outside the engine core and handed to the Engine,
// which owns it from then on and calls it at fixed points:
//
//   made       with the EngineConfig, before the engine: its executor can
//              already take work (the app stretches save keys on it while
//              the engine starts);
//   Open       once the engine has its data folder, clock, input, tweens and
//              physics: the host opens its window, renderer, audio device and
//              service clients;
//   Tick       every frame, after the frame's input, before the actions other
//              threads posted run, also while an overlay holds the app;
//   Run        Engine::Run: the host's own main loop, which hands the engine
//              its frames one at a time (Engine::Frame) until it quits;
//   Stop       first when the engine ends: no thread of the host may hand
//              anything to the game after it; the host itself goes last,
//              once the scenes and the file store's writer are gone.
//
// The engine never waits on a host's thread: background work goes through
// the host's Executor (tasks.h), and what comes back reaches the game only
// through Engine::Post, run on the main thread in a later frame.
//
// Hosts of this build (desktop/): the desktop window (SDL window, SDL
// renderer, SDL_mixer, the local stand-ins) and the headless run (off-screen
// software renderer or none, a silent device that records what would play,
// the same stand-ins). The browser build (web/CMakeLists.txt) has the
// browser's host instead (browser/: the page's canvas and animation frames,
// lanes on the main thread, the store on IndexedDB, fetch). A host for
// another platform is one folder beside them that implements this class and
// MakeHost; the engine core and the game do not change.
#include <memory>
#include <string>

#include "platform/app.h"

namespace wz {

class Engine;
class Executor;
class Input;
class Renderer;
class AudioDevice;
namespace ads {
class Service;
}
namespace games_services {
class Service;
}
namespace remote_settings {
class Service;
}
namespace store {
class Service;
}
namespace host {
class Service;
}
namespace web {
class Service;
}
namespace android {
class Service;
}
namespace device {
class Service;
}

// The window the game is shown in.
class AppWindow {
 public:
  virtual ~AppWindow() = default;
  // Hands what happened since the last call to `input`: the pointer (the
  // mouse and the first finger) and the game's keys in output pixels, the
  // app going to the background and back, focus, the player's close. False
  // once the system asked the app to end.
  virtual bool PollEvents(Input& input) = 0;
  virtual void SetFullscreen(bool on) = 0;
  virtual bool fullscreen() const = 0;
  // The picture in the title bar and the task switcher (an SVG or PNG file).
  virtual void SetIcon(const std::string& imagePath) = 0;
  // On screen: not minimised or hidden.
  virtual bool shown() const = 0;
  // The display's refresh rate when presenting waits for it (vsync), else 0.
  virtual int VsyncRate() const = 0;
};

// The phone's services as the host's clients give them; every one is set
// once the host is open. Each seam's header says what its client does (a
// host may give a local stand-in or a client of a real service).
struct Services {
  ads::Service* ads = nullptr;
  games_services::Service* gamesServices = nullptr;
  remote_settings::Service* remoteSettings = nullptr;
  store::Service* store = nullptr;
  host::Service* embedder = nullptr;  // what the game is embedded in (store.h)
  web::Service* web = nullptr;
  android::Service* android = nullptr;
  device::Service* device = nullptr;
};

// What the engine tells the host when it opens.
struct HostStart {
  const EngineConfig& config;
  // The data folder (config.dataDir, else DefaultDataFolder), prepared; empty
  // when there is none.
  std::string dataDir;
  // False when nothing can be written there (the engine has said so once):
  // the host then keeps nothing of its own in it either.
  bool canSave = false;
  std::string assetsDir;
};

class Host {
 public:
  virtual ~Host() = default;

  // --- the data folder -----------------------------------------------------
  // Where saves, preferences, stand-in settings and the log are kept when the
  // config names no folder; empty when there is none (the game then plays
  // without saving). Its files are ordinary files read and written with the
  // C library (a save writes a temporary file, flushes it, renames it): a
  // host whose storage is no disk mounts one there (a browser: its file
  // system over IndexedDB) and makes the files last in PersistDataFolder.
  virtual std::string DefaultDataFolder() = 0;
  // Main thread: called at the end of every frame in which a file of the
  // data folder was written, and when the engine ends. Desktop files are on
  // disk already.
  virtual void PersistDataFolder() {}

  // --- what runs beside the frames -----------------------------------------
  // Lanes for background work (tasks.h); ready from the host's making on.
  virtual Executor& executor() = 0;

  // --- opening -----------------------------------------------------------------
  virtual void Open(const HostStart& start) = 0;
  // The window, or none (headless).
  virtual AppWindow* window() = 0;
  // What draws the frames (the window's, or an off-screen picture), or none
  // when nothing is drawn.
  virtual Renderer* renderer() = 0;
  // Always one: a silent device when no sound plays.
  virtual AudioDevice& audio() = 0;
  virtual const Services& services() const = 0;

  // --- the app's services (App) -------------------------------------------
  virtual void SetScreenNeverSleeps(bool on) = 0;
  // The device's language, a lower-case ISO 639-1 code ("en" when unknown).
  virtual std::string SystemLanguage() const = 0;
  // Opens an address in the player's browser or store app; false when
  // nothing could. A host nobody watches (headless) opens nothing and says
  // so in showsURLs: the engine then keeps the addresses (App::openedURLs).
  virtual bool OpenURL(const std::string& url) = 0;
  virtual bool showsURLs() const = 0;

  // --- frames ------------------------------------------------------------------
  virtual void Tick() = 0;
  // A recorded game runs in step: what the host's threads do lands in the
  // same frames whatever their speed, and its adverts close by themselves
  // when `advertsCloseThemselves` (the game was recorded headless).
  virtual void KeepInStep(bool advertsCloseThemselves) = 0;
  // Starts `firstScene` and runs the frames until the engine quits; returns
  // its exit code (1, with an error line, when this host cannot show a game).
  virtual int Run(Engine& engine, const std::string& firstScene) = 0;
  virtual void Stop() = 0;
};

// The host of this build for `config`: on the desktop a window, or the
// headless run when config.headless.
std::unique_ptr<Host> MakeHost(const EngineConfig& config);

}  // namespace wz

#pragma once
// How the engine starts (EngineConfig) and the application services: frame
// rate, screen sleep, version text, device language and URL opening. The
// running Engine is the App; what the platform does for it, its host does
// (host.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#ifndef WOBBLE_VERSION
#define WOBBLE_VERSION "0.0.0"
#endif

namespace wz {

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
  // Window: presenting waits for the display's refresh; off, frames are
  // paced by sleeping (frame-time measurements, so presenting counts only
  // its own work).
  bool vsync = true;
  // Headless: draw every frame into the off-screen surface (benchmarks), not
  // only when a picture is asked for.
  bool drawHeadless = false;
  // Keep the time of each frame's own work and log a summary at exit.
  bool frameTimes = false;
  // The stand-ins for the phone's services read this file; empty:
  // "settings.json" in the data folder, when there is one.
  std::string standInsFile;
};

class App {
 public:
  void SetTargetFrameRate(int fps) { targetFps_ = fps; }
  int targetFrameRate() const { return targetFps_; }
  void SetScreenNeverSleeps(bool on);
  static std::string Version() { return WOBBLE_VERSION; }
  // Seconds since the operating system started this process (its loading
  // included), for start-up figures; 10 ms steps.
  static double SecondsSinceProcessStart();
  // Device language as a lower-case ISO 639-1 code ("ru", "uk", "en"...).
  std::string SystemLanguage() const;
  void SetSystemLanguageForTests(std::string code) { SetSystemLanguage(std::move(code)); }
  // What the device says from now on (a replay says what the recorded one said).
  void SetSystemLanguage(std::string code) { systemLanguageOverride_ = std::move(code); }
  // The language the app's own screens are in, a lower-case ISO 639-1 code
  // (a phone keeps one per app, whatever the device's): the platform's
  // screens shown inside the app (an advert, the games services' panels)
  // speak it. Empty until the app says; the platform then picks English.
  static void SetAppLanguage(std::string code);
  static const std::string& AppLanguage();
  // Opens an address in the player's browser or store app.
  bool OpenURL(const std::string& url);
  // Headless runs (tests, checks) open no browser: the addresses OpenURL
  // was asked for, in order.
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  void SetMultiTouch(bool on) { multiTouch_ = on; }
  bool multiTouch() const { return multiTouch_; }

 private:
  int targetFps_ = 60;
  bool multiTouch_ = true;
  std::string systemLanguageOverride_;
  std::vector<std::string> openedURLs_;
};

}  // namespace wz

#pragma once
// The one start-up and shut-down of the game, shared by the program, the
// tests and the benchmarks. Every process-wide state of the game starts
// fresh here, so a new service adds its reset in one place.
#include <memory>

#include "platform/engine.h"
#include "platform/game_record.h"

class AppStartup {
 public:
  // Resets the game's process-wide state, creates the engine, loads what the
  // game is made of and registers its scenes. Throws std::exception with a
  // message naming the broken file when the content cannot be loaded.
  explicit AppStartup(wz::EngineConfig config);
  // The engine (and with it every scene object) goes first, the content after.
  ~AppStartup();
  AppStartup(const AppStartup&) = delete;
  AppStartup& operator=(const AppStartup&) = delete;

  wz::Engine& engine() { return *engine_; }
  // Opens the loading scene; frames then run through engine().Advance.
  void StartHeadless();
  // Runs the window from the loading scene until the player quits.
  int RunWindow();
  // Records this game, or replays a recorded one, from its first frame: the
  // game's state lines are the record's checks, and a replay speaks the
  // language the recorded device spoke.
  void UseRecord(std::unique_ptr<wz::GameRecord> record);

 private:
  static void ResetProcessState();
  std::unique_ptr<wz::Engine> engine_;
};

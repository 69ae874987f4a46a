#pragma once
// A headless game on a virtual clock with a fresh data folder and a fixed
// seed; tests drive it through the same input queue as the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_startup.h"
#include "core/game_manager.h"
#include "gameplay/game_controller.h"
#include "persistence/game_field_data.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "support/temp_dir.h"

namespace test {

struct GameOptions {
  bool render = false;
  uint64_t seed = 1234;
  bool startGame = true;  // run until the game scene is up
  int width = 540;        // the off-screen picture when rendering
  int height = 960;
  // The stand-ins' settings text, written into the data folder as
  // "settings.json" before the start (empty: the file is left as it is).
  std::string standIns = "";
};

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts (or restarts, keeping the data folder) the app.
  void StartApp(GameOptions options = {});
  // Starts the app on a new empty data folder (cases of one table).
  void StartFreshApp(GameOptions options = {});
  void StopApp();

  void Advance(float seconds) { app_->engine().Advance(seconds); }
  // Advances frame by frame until pred() holds or `limit` seconds passed.
  bool AdvanceUntil(const std::function<bool()>& pred, float limit);

  // Pointer over the play area at a world x (screen y at the field's middle).
  void PointerDownAt(float worldX);
  void PointerMoveTo(float worldX);
  void PointerUpAt(float worldX);
  // Moves the held animal to worldX over a few frames and lets go.
  void DropAt(float worldX);
  // Drops with the Space key (one frame down, then up).
  void PressDropKey();
  // A tap (down and up in one place) at a screen point, through the input queue.
  void TapAt(wz::Vec2 screen);
  // A tap in the middle of an interface object, where it is drawn now.
  void TapOn(const wz::SceneObject* obj) { TapAt(CentreOf(obj)); }
  void TapOn(const wz::Component* c) { TapOn(c->object()); }
  // A key pressed and let go, a frame each.
  void PressKey(wz::Key key);
  // The player closes the window (its close button), then a frame.
  void CloseWindow();
  // The middle of an interface object on screen, and a point in it given as
  // fractions of its width from the left and of its height from the top.
  static wz::Vec2 CentreOf(const wz::SceneObject* obj);
  static wz::Vec2 PointIn(const wz::SceneObject* obj, float fromLeft, float fromTop);
  // Runs until an animal is held and may be dropped.
  bool WaitUntilHolding(float limit = 5.f);
  // An animal in play (free, able to merge) put into the field at a world point.
  Jelly* PlaceFree(int id, wz::Vec2 at);

  GameController* controller() const;
  GameManager* manager() const { return GameManager::Instance; }
  wz::Engine& engine() { return app_->engine(); }
  const std::string& dataDir() const { return data_->path(); }
  // The JSON text stored in a file of the file store, or none.
  std::optional<std::string> StoredJson(const std::string& fileName) const;
  // Writes a file-store file as the game would (for prepared saves).
  void WriteStored(const std::string& fileName, const std::string& json) const;
  // A saved game to continue: the field and the statistics it needs.
  void WriteSavedGame(const std::vector<GameFieldData>& field, int step, int animalDropID,
                      int score = 0) const;
  // The stand-ins' settings of the data folder (read when the app starts).
  void WriteStandInSettings(const std::string& json) const;

  std::unique_ptr<TempDir> data_;
  std::unique_ptr<AppStartup> app_;
  std::unique_ptr<wz::log::Capture> log_;
};

std::string Password();

}  // namespace test

#include "support/game_fixture.h"

#include <cstdlib>
#include <fstream>

#include "catalogue/animal_so.h"
#include "gameplay/jelly.h"
#include "persistence/game_field_storage.h"
#include "persistence/json_helper_my.h"
#include "persistence/player_stats_storage.h"
#include "platform/file_store.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/sprites.h"
#include "platform/ui.h"

namespace test {

// Built here from the numbers, not with the game's own helper, so the tests check the order.
std::string Password() {
  // The third part comes before the second: if a1, a2 and a3 were 12, 34 and 56, the result would
  // be "125634".
  return std::to_string(GameManager::a1) + std::to_string(GameManager::a3) + std::to_string(GameManager::a2);
}

void GameFixture::SetUp() {
  // Set before any app exists, since SDL picks its drivers when it starts. The 1 replaces a value
  // already in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  data_ = std::make_unique<TempDir>();
  log_ = std::make_unique<wz::log::Capture>();
}

void GameFixture::TearDown() {
  // The app goes first, while the directory it writes to and the log capture still exist.
  StopApp();
  log_.reset();
  data_.reset();
}

void GameFixture::StartApp(GameOptions options) {
  StopApp();
  if (!options.standIns.empty()) std::ofstream(data_->path() + "/settings.json") << options.standIns;
  wz::EngineConfig config;
  config.headless = true;
  config.render = options.render;
  config.width = options.width;
  config.height = options.height;
  config.audio = false;
  config.dataDir = data_->path();
  config.assetsDir = WOBBLE_ASSETS_DIR;
  config.seed = options.seed;
  app_ = std::make_unique<AppStartup>(config);
  app_->StartHeadless();
  // Without startGame the call returns right after the start, and controller() may still be null.
  if (options.startGame) {
    bool up = AdvanceUntil([this] { return controller() != nullptr; }, 5.f);
    ASSERT_TRUE(up) << "the game scene did not open";
  }
}

void GameFixture::StartFreshApp(GameOptions options) {
  StopApp();
  // Replaced only after StopApp, so no running app loses its files.
  data_ = std::make_unique<TempDir>();
  StartApp(options);
}

void GameFixture::StopApp() { app_.reset(); }

bool GameFixture::AdvanceUntil(const std::function<bool()>& pred, float limit) {
  // A limit of 5 s gives 300 frames. The condition is asked before each frame and once more after
  // the last, so a limit shorter than one frame still asks it once.
  for (int frames = int(limit * 60); frames > 0; --frames) {
    if (pred()) return true;
    app_->engine().Advance(1.f / 60.f);
  }
  return pred();
}

bool GameFixture::WaitUntilHolding(float limit) {
  // The controller is checked first because it is null until the game scene is open.
  return AdvanceUntil([this] { return controller() && controller()->lastAnimal && controller()->canDropAnimal; },
                      limit);
}

Jelly* GameFixture::PlaceFree(int id, wz::Vec2 at) {
  // The id must be one the manager knows, and the game scene must be open.
  Jelly* j = wz::Clone(*manager()->GetAnimalByID(id)->prefabGame, controller()->animalStartPos);
  j->transform().SetPosition({at.x, at.y, 0});
  // No drop takes place, so the physics is switched on and the spawning state ended by hand.
  j->SetSimulated(true);
  j->SetSpawning(false);
  return j;
}

GameController* GameFixture::controller() const {
  return GameManager::Instance ? GameManager::Instance->gameController : nullptr;
}

namespace {
wz::Vec2 ScreenAt(float worldX) {
  wz::Camera* cam = wz::Camera::main();
  // Without a camera there is nothing to convert with, so a fixed point is used whatever worldX
  // is.
  return cam ? cam->WorldToScreen({worldX, 0, 0}) : wz::Vec2{270, 480};
}
}  // namespace

// These three only pass the event on; the caller has to run a frame for the game to act on it.
void GameFixture::PointerDownAt(float worldX) { app_->engine().input().PointerDown(ScreenAt(worldX)); }
void GameFixture::PointerMoveTo(float worldX) { app_->engine().input().PointerMove(ScreenAt(worldX)); }
void GameFixture::PointerUpAt(float worldX) { app_->engine().input().PointerUp(ScreenAt(worldX)); }

void GameFixture::DropAt(float worldX) {
  PointerDownAt(worldX);
  Advance(1.f / 60.f);
  // Press, three moves and release each get a frame of their own, five in all, so the game meets
  // them as separate steps.
  for (int i = 0; i < 3; ++i) {
    PointerMoveTo(worldX);
    Advance(1.f / 60.f);
  }
  PointerUpAt(worldX);
  Advance(1.f / 60.f);
}

void GameFixture::PressDropKey() {
  app_->engine().input().KeyDown(wz::Key::Space);
  Advance(1.f / 60.f);
  // No frame follows the release, so the game sees it in the next frame the caller runs. PressKey
  // runs that frame itself.
  app_->engine().input().KeyUp(wz::Key::Space);
}

void GameFixture::TapAt(wz::Vec2 screen) {
  app_->engine().input().PointerDown(screen);
  Advance(1.f / 60.f);
  app_->engine().input().PointerUp(screen);
  Advance(1.f / 60.f);
}

void GameFixture::PressKey(wz::Key key) {
  app_->engine().input().KeyDown(key);
  Advance(1.f / 60.f);
  app_->engine().input().KeyUp(key);
  Advance(1.f / 60.f);
}

void GameFixture::CloseWindow() {
  app_->engine().input().CloseWindow();
  Advance(1.f / 60.f);
}

wz::Vec2 GameFixture::CentreOf(const wz::SceneObject* obj) { return PointIn(obj, 0.5f, 0.5f); }

wz::Vec2 GameFixture::PointIn(const wz::SceneObject* obj, float fromLeft, float fromTop) {
  wz::Rect* rect = obj ? obj->GetComponent<wz::Rect>() : nullptr;
  // EXPECT and a plain return, because ASSERT works only in functions that return nothing.
  EXPECT_NE(rect, nullptr) << "not an interface object";
  if (!rect) return {};
  wz::RectF r = rect->ScreenRect();
  // Fractions count from the top left corner: in a rectangle at (100, 200) sized 40 by 20, 0.25
  // and 0.5 give (110, 210).
  return {r.x + r.w * fromLeft, r.y + r.h * fromTop};
}

std::optional<std::string> GameFixture::StoredJson(const std::string& fileName) const {
  wz::FileStore file(fileName);
  // A file that fails to load gives nullopt, which keeps it apart from one holding empty text.
  if (!file.LoadFrom(wz::FileStore::PathIn(data_->path(), fileName), Password())) return std::nullopt;
  return file.GetText("json");
}

void GameFixture::WriteSavedGame(const std::vector<GameFieldData>& field, int step, int animalDropID,
                                 int score) const {
  // The field and the stats are separate files, and both must be in place before the app starts to
  // be found by it.
  WriteStored(GameFieldStorage::FILE_NAME, JsonHelperMy::ToJson(field));
  PlayerStatsData stats;
  stats.step = step;
  stats.animalDropID = animalDropID;
  stats.score = score;
  WriteStored(PlayerStatsStorage::FILE_NAME, wz::json::Write(stats));
}

void GameFixture::WriteStored(const std::string& fileName, const std::string& json) const {
  wz::FileStore file(fileName);
  file.Add("json", json);
  ASSERT_TRUE(file.SaveTo(wz::FileStore::PathIn(data_->path(), fileName), Password()));
}

void GameFixture::WriteStandInSettings(const std::string& json) const {
  std::ofstream out(data_->path() + "/settings.json", std::ios::binary | std::ios::trunc);
  out << json;
  ASSERT_TRUE(out.good());
}

}  // namespace test

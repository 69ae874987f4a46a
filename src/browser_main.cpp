// The game in a web page (the browser build, web/CMakeLists.txt): the same
// start as the desktop window's, from the page's store and the packed assets.
// The page passes its address's query as arguments (web/page/page.js):
//   ?bot=SEED    a bot plays the game, with SEED for the game's randomness
//   ?seed=SEED   the game's randomness from SEED
// The page reads the game's state through wobble_state() (tests, benchmarks).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/app_startup.h"
#include "app/game_state_lines.h"
#include "collection/map_window.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "gameplay/bot.h"
#include "gameplay/game_controller.h"
#include "monetisation/shop_window.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "ui/confirm_window.h"
#include "ui/settings_window.h"

namespace {

bool Seed(const char* text, uint64_t* seed) {
  if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 19)
    return false;
  *seed = std::strtoull(text, nullptr, 10);
  return true;
}

bool IsOpen(const Window* w) { return w && w->isOpen(); }

}  // namespace

// The game's state as lines: the scene, the language, the open windows, then
// the lines a recording checks (score, coins, collection, field). The text
// stays valid until the next call.
extern "C" __attribute__((used)) const char* wobble_state() {
  static std::string text;
  text.clear();
  wz::Scene* scene = wz::SceneManager::ActiveScene();
  text += "scene " + (scene ? scene->name() : std::string("-")) + "\n";
  text += "language " + LiteLocalization::CodeOf(LiteLocalization::GetLang()) + "\n";
  std::string open;
  if (GameManager* gm = GameManager::Instance; gm && gm->gameController) {
    GameController& gc = *gm->gameController;
    if (IsOpen(gc.settingsWindow)) open += " settings";
    if (IsOpen(gc.mapWindow)) open += " map";
    if (IsOpen(gc.shopWindow)) open += " shop";
    if (IsOpen(gc.confirmWindow)) open += " confirm";
  }
  text += "open" + open + "\n";
  for (const std::string& line : GameStateLines()) text += line + "\n";
  return text.c_str();
}

int main(int argc, char** argv) {
  wz::EngineConfig config;
  config.assetsDir = "/assets";
  bool bot = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    uint64_t seed = 0;
    const std::string key = argv[i];
    if ((key == "--bot" || key == "--seed") && Seed(argv[i + 1], &seed)) {
      config.seed = seed;
      bot = bot || key == "--bot";
    } else {
      std::fprintf(stderr, "wobble: the page's argument %s %s is not known; it is left out\n", argv[i],
                   argv[i + 1]);
    }
  }
  // The game lives as long as the page: the browser runs its frames after
  // main, and a tab that closes takes everything with it at once.
  static std::unique_ptr<AppStartup> app;
  try {
    app = std::make_unique<AppStartup>(config);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wobble: cannot start: %s\n", e.what());
    return 1;
  }
  // The bot joins in the first frame, once the first scene stands (as the
  // desktop's headless bot joins after the scene starts).
  if (bot) wz::Engine::Post([seed = *config.seed] { Bot::Attach(seed); });
  return app->RunWindow();
}

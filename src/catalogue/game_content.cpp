/*
 * Checks the asset files, reads the catalogue and builds a template for each record, all in a
 * local object. That object replaces the shared instance as the last step, so a throw on the way
 * leaves the previous content in place.
 */
#include "catalogue/game_content.h"

#include <filesystem>
#include <stdexcept>

#include "platform/engine.h"

namespace {

void RequireFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0)
    throw std::runtime_error("missing or empty asset file: " + path);
}

}  // namespace

void GameContent::Load(const std::string& assetsDir, const TemplateBuilder& buildTemplate) {
  auto content = std::make_unique<GameContent>();
  std::string dir = assetsDir.empty() ? "." : assetsDir;
  for (const char* f : {"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf", "sounds/level.ogg",
                        "sounds/win.ogg", "sounds/lose.ogg", "sounds/merge.ogg"})
    RequireFile(dir + "/" + f);
  content->catalogue = AnimalCatalogue::Load(dir + "/animals/catalogue.json");
  for (AnimalSO* a : content->catalogue.list()) {
    RequireFile(dir + "/" + a->art);
    RequireFile(dir + "/sounds/voice_" + a->sound + ".ogg");
  }
  // Runs after the checks above, so no template is built while a picture or voice file is absent.
  for (AnimalSO* a : content->catalogue.list()) content->templates.push_back(buildTemplate(*a));
  instance_ = std::move(content);
}

void GameContent::Unload() { instance_.reset(); }

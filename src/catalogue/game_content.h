#pragma once
// What the game is made of, loaded once per process: the animal catalogue
// and one body template per animal.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/animal_catalogue.h"

namespace wz { class SceneObject; }

class GameContent {
 public:
  // Builds the body template of one animal and points the record at it.
  using TemplateBuilder = std::function<std::unique_ptr<wz::SceneObject>(AnimalSO&)>;

  // Loads the catalogue from the assets folder and builds the templates with
  // `buildTemplate`. Throws CatalogueError (with a message naming the record
  // and the property) when the catalogue is broken.
  static void Load(const std::string& assetsDir, const TemplateBuilder& buildTemplate);
  static void Unload();
  static GameContent* Get() { return instance_.get(); }

  AnimalCatalogue catalogue;
  std::vector<std::unique_ptr<wz::SceneObject>> templates;

 private:
  static inline std::unique_ptr<GameContent> instance_;
};

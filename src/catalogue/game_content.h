#pragma once
// What the game is made of, loaded once per process: the animal catalogue
// and one body template per animal.
#include <memory>
#include <string>
#include <vector>

#include "catalogue/animal_catalogue.h"

namespace wz { class SceneObject; }

class GameContent {
 public:
  // Loads the catalogue from the assets folder and builds the templates.
  // Throws CatalogueError (with a message naming the record and the
  // property) when the catalogue is broken.
  static void Load(const std::string& assetsDir);
  static void Unload();
  static GameContent* Get() { return instance_.get(); }

  AnimalCatalogue catalogue;
  std::vector<std::unique_ptr<wz::SceneObject>> templates;

 private:
  static inline std::unique_ptr<GameContent> instance_;
};
